// Shaders and programs: compiling from files, linking what is attached, the
// current-program slot, the active uniforms and a uniform colour on screen.
#include "render/shader_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/error_box.h"
#include "gl_env.h"
#include "render/primitives.h"
#include "render/renderer.h"

using namespace velm;
using namespace velm_test;

namespace {

struct SourceFile {
    std::string path;
    SourceFile(const std::string& name, const std::string& text) : path(::testing::TempDir() + name) {
        std::ofstream(path) << text;
    }
    ~SourceFile() { std::remove(path.c_str()); }
};

const char* const kVertex = "void main() { gl_Position = ftransform(); }\n";
const char* const kUniformColour =
    "uniform vec4 col;\nuniform sampler2D tex;\nuniform float t;\n"
    "void main() { gl_FragColor = col + texture2D(tex, vec2(0.5)) * t; }\n";

GLint Get(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

class ShaderTest : public ::testing::Test {
protected:
    void SetUp() override { ResetState(); }
    void TearDown() override {
        g_renderer->EndProgram();
        g_renderer->m_defaultShaderActive = false;
    }
};

}  // namespace

TEST_F(ShaderTest, AUniformColourFillsTheQuad) {
    SourceFile vs("velm_shader_test.vp", kVertex), fs("velm_shader_test.fp", kUniformColour);
    StrongHandle<Shader> v(new Shader(GL_VERTEX_SHADER, vs.path));
    StrongHandle<Shader> f(new Shader(GL_FRAGMENT_SHADER, fs.path));
    GLint type = 0;
    glGetShaderiv(v->m_glId, GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_VERTEX_SHADER);
    glGetShaderiv(f->m_glId, GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_FRAGMENT_SHADER);

    StrongHandle<ShaderProgram> p(new ShaderProgram());
    p->AttachVertexShader(v.Get());
    p->AttachFragShader(f.Get());
    EXPECT_EQ(v->m_refCount, 2);
    p->Link();
    EXPECT_TRUE(p->m_linked);
    GLint linked = 0;
    glGetProgramiv(p->m_glId, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);

    testing::internal::CaptureStdout();
    const std::vector<ShaderProgram::Uniform> uniforms = p->Uniforms();
    const std::string out = testing::internal::GetCapturedStdout();
    // The float is named and left out (so is the driver's own matrix uniform,
    // where it lists one).
    EXPECT_NE(out.find("GetShaderUniforms: Uniform 't' type unrecognized!\n"), std::string::npos) << out;
    ASSERT_EQ(uniforms.size(), 2u);
    GLint colLocation = -1;
    for (const ShaderProgram::Uniform& u : uniforms) {
        EXPECT_EQ(u.location, glGetUniformLocation(p->m_glId, u.name.c_str()));
        if (u.name == "col") {
            EXPECT_EQ(u.code, 2);
            colLocation = u.location;
        } else {
            EXPECT_EQ(u.name, "tex");
            EXPECT_EQ(u.code, 0);
        }
    }

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    p->Begin();
    EXPECT_TRUE(p->m_inUse);
    EXPECT_EQ(g_renderer->m_currentProgram.Get(), p.Get());
    glUniform4f(colLocation, 0.2f, 0.4f, 0.6f, 1.0f);
    glUniform1f(glGetUniformLocation(p->m_glId, "t"), 0.0f);
    {
        ScreenSpace screen;
        DrawRect({10, 10}, {50, 50});
    }
    p->End();
    EXPECT_FALSE(p->m_inUse);
    EXPECT_EQ(Get(GL_CURRENT_PROGRAM), 0);
    const Rgba px = ReadPixel(30, 30);
    EXPECT_NEAR(px.r, 51, 1);
    EXPECT_NEAR(px.g, 102, 1);
    EXPECT_NEAR(px.b, 153, 1);
    EXPECT_EQ(ReadPixel(80, 80).g, 0);
}

// The setters write through GL's own: into the program in use, whichever
// program's setter is called, and location -1 (a name the program does not
// have) changes nothing and raises no error.
TEST_F(ShaderTest, UniformSettersWriteTheProgramInUse) {
    SourceFile vs("velm_shader_test_setters.vp", kVertex),
        fs("velm_shader_test_setters.fp",
           "uniform int i;\nuniform ivec4 iv;\nuniform vec4 fv;\n"
           "void main() { gl_FragColor = fv + vec4(iv) * float(i); }\n");
    StrongHandle<Shader> v(new Shader(GL_VERTEX_SHADER, vs.path));
    StrongHandle<Shader> f(new Shader(GL_FRAGMENT_SHADER, fs.path));
    StrongHandle<ShaderProgram> p(new ShaderProgram()), q(new ShaderProgram());
    for (ShaderProgram* program : {p.Get(), q.Get()}) {
        program->AttachVertexShader(v.Get());
        program->AttachFragShader(f.Get());
        program->Link();
    }
    const GLint i = glGetUniformLocation(p->m_glId, "i"), iv = glGetUniformLocation(p->m_glId, "iv"),
                fv = glGetUniformLocation(p->m_glId, "fv");
    ASSERT_TRUE(i >= 0 && iv >= 0 && fv >= 0) << i << " " << iv << " " << fv;
    while (glGetError() != GL_NO_ERROR) {
    }

    p->Begin();
    p->SetUniformInt(i, 7);
    p->SetUniformInt4(iv, 1, -2, 3, 40);
    p->SetUniformFloat4(fv, 0.5f, -1.5f, 2.0f, 8.25f);
    p->SetUniformInt(-1, 5);
    p->SetUniformInt4(-1, 5, 6, 7, 8);
    p->SetUniformFloat4(-1, 5, 6, 7, 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint gotI = 0, gotIv[4] = {0, 0, 0, 0};
    GLfloat gotFv[4] = {0, 0, 0, 0};
    glGetUniformiv(p->m_glId, i, &gotI);
    glGetUniformiv(p->m_glId, iv, gotIv);
    glGetUniformfv(p->m_glId, fv, gotFv);
    EXPECT_EQ(gotI, 7);
    const GLint wantIv[4] = {1, -2, 3, 40};
    const GLfloat wantFv[4] = {0.5f, -1.5f, 2.0f, 8.25f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(gotIv[k], wantIv[k]) << k;
        EXPECT_EQ(gotFv[k], wantFv[k]) << k;
    }

    // With q in use, p's setter writes q.
    const GLint qi = glGetUniformLocation(q->m_glId, "i");
    ASSERT_GE(qi, 0);
    q->Begin();
    p->SetUniformInt(qi, 9);
    q->End();
    glGetUniformiv(q->m_glId, qi, &gotI);
    EXPECT_EQ(gotI, 9);
    glGetUniformiv(p->m_glId, i, &gotI);
    EXPECT_EQ(gotI, 7);
}

TEST_F(ShaderTest, OnlyTheAttachedShadersAreLinkedAndDetachedAtTheEnd) {
    SourceFile fs("velm_shader_test_only.fp", "void main() { gl_FragColor = vec4(1.0); }\n");
    StrongHandle<Shader> f(new Shader(GL_FRAGMENT_SHADER, fs.path));
    GLuint id = 0;
    {
        StrongHandle<ShaderProgram> p(new ShaderProgram());
        id = p->m_glId;
        p->AttachFragShader(f.Get());
        p->Link();
        GLint attached = 0;
        glGetProgramiv(id, GL_ATTACHED_SHADERS, &attached);
        EXPECT_EQ(attached, 1);
    }
    EXPECT_FALSE(glIsProgram(id)) << "deleted with its last reference";
    EXPECT_EQ(f->m_refCount, 1) << "the program let its shader go";
}

TEST_F(ShaderTest, EndOfOneProgramAfterBeginOfAnother) {
    StrongHandle<ShaderProgram> a(new ShaderProgram()), b(new ShaderProgram());
    a->Begin();
    b->Begin();
    a->End();
    EXPECT_FALSE(g_renderer->m_currentProgram) << "whatever program is current goes";
    EXPECT_FALSE(a->m_inUse);
    EXPECT_TRUE(b->m_inUse) << "the other program's flag is its own";
}

TEST_F(ShaderTest, ABrokenShaderIsReportedWithItsLog) {
    SourceFile fs("velm_shader_test_broken.fp", "void main() { this is not glsl }\n");
    std::vector<std::string> boxes;
    ErrorBoxSink old = SetErrorBoxSink([&](const std::string& caption, const std::string& text) {
        boxes.push_back(caption + "|" + text);
    });
    StrongHandle<Shader> f(new Shader(GL_FRAGMENT_SHADER, fs.path));
    SetErrorBoxSink(old);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string head = "Shader Compile Error|Shader '" + fs.path + "'\nCompile Error: ";
    EXPECT_EQ(boxes[0].substr(0, head.size()), head);
    EXPECT_GT(boxes[0].size(), head.size()) << "the compiler's log follows";
    EXPECT_NE(f->m_glId, 0u);
}

// A box that waits stands for the user fixing the file: the next compile
// wins. A box that cannot wait reports once and the broken shader stays.
TEST_F(ShaderTest, AWaitingBoxLetsTheFixedFileCompile) {
    SourceFile fs("velm_shader_test_fixme.fp", "void main() { broken }\n");
    int boxes = 0;
    ErrorBoxSink old = SetErrorBoxSink(
        [&](const std::string&, const std::string&) {
            ++boxes;
            if (boxes == 2) std::ofstream(fs.path) << "void main() { gl_FragColor = vec4(1.0); }\n";
        },
        true);
    StrongHandle<Shader> f(new Shader(GL_FRAGMENT_SHADER, fs.path));
    SetErrorBoxSink(old);
    EXPECT_EQ(boxes, 2) << "fixed while the second box was open";
    GLint ok = GL_FALSE;
    glGetShaderiv(f->m_glId, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);

    // A file that cannot be read compiles as empty source: reported, no crash.
    boxes = 0;
    old = SetErrorBoxSink([&](const std::string&, const std::string&) { ++boxes; });
    StrongHandle<Shader> missing(new Shader(GL_VERTEX_SHADER, "/nonexistent/velm.vp"));
    SetErrorBoxSink(old);
    EXPECT_EQ(boxes, 1);
}

namespace {

// The shader's source as GL holds it: empty when nothing was handed over.
GLint SourceLength(GLuint shader) {
    GLint length = -1;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    return length;
}

}  // namespace

// A file that cannot be read is not compiled as empty text (which the
// compiler would call a syntax error): one box names the file and the cause.
TEST_F(ShaderTest, AnUnreadableFileIsReportedAsSuchAndNotCompiled) {
    const std::string folder = ::testing::TempDir();
    const std::string noPermission = folder + "velm_shader_test_locked.fp";
    std::ofstream(noPermission) << "void main() { gl_FragColor = vec4(1.0); }\n";
    chmod(noPermission.c_str(), 0);
    struct Case {
        std::string path;
        std::string cause;
    };
    std::vector<Case> cases = {
        {"/nonexistent/velm.vp", "not found"},
        {"", "not found"},
        {folder, "a folder, not a file"},
        {"/etc/passwd/velm.fp", std::strerror(ENOTDIR)},
        {"/tmp/" + std::string(5000, 'v') + ".fp", std::strerror(ENAMETOOLONG)},
    };
    // The superuser reads any file: no permission to take away then.
    if (access(noPermission.c_str(), R_OK) != 0) cases.push_back({noPermission, "cannot be read"});
    for (const Case& c : cases) {
        std::vector<std::string> boxes;
        ErrorBoxSink old = SetErrorBoxSink(
            [&](const std::string& caption, const std::string& text) { boxes.push_back(caption + "|" + text); });
        StrongHandle<Shader> s(new Shader(GL_FRAGMENT_SHADER, c.path));
        SetErrorBoxSink(old);
        ASSERT_EQ(boxes.size(), 1u) << c.path.substr(0, 80);
        // The box holds 254 characters of text at most.
        const std::string text = "Shader: cannot load '" + c.path + "': " + c.cause;
        const std::string want = "Shader Load Error|" + text.substr(0, 254);
        EXPECT_EQ(boxes[0], want);
        EXPECT_NE(s->m_glId, 0u);
        EXPECT_EQ(SourceLength(s->m_glId), 0) << "nothing was handed to the compiler: " << c.path.substr(0, 80);
        GLint ok = GL_TRUE;
        glGetShaderiv(s->m_glId, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_FALSE);
    }
    std::remove(noPermission.c_str());
}

// A box that waits lets the user put the missing file in place: it is read
// again once the box is closed, and a compile error after that is a compile
// error.
TEST_F(ShaderTest, AWaitingBoxLetsAMissingFileArrive) {
    const std::string path = ::testing::TempDir() + "velm_shader_test_arrives.fp";
    std::remove(path.c_str());
    std::vector<std::string> captions;
    ErrorBoxSink old = SetErrorBoxSink(
        [&](const std::string& caption, const std::string&) {
            captions.push_back(caption);
            if (captions.size() == 1) std::ofstream(path) << "void main() { broken }\n";
            if (captions.size() == 2) std::ofstream(path) << "void main() { gl_FragColor = vec4(1.0); }\n";
        },
        true);
    StrongHandle<Shader> f(new Shader(GL_FRAGMENT_SHADER, path));
    SetErrorBoxSink(old);
    std::remove(path.c_str());
    const std::vector<std::string> want = {"Shader Load Error", "Shader Compile Error"};
    EXPECT_EQ(captions, want);
    GLint ok = GL_FALSE;
    glGetShaderiv(f->m_glId, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
}

namespace {

const char* const kRed = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
const char* const kGreen = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
// Compiles, but nothing defines f: only the link can fail.
const char* const kUnresolved = "void f();\nvoid main() { f(); gl_FragColor = vec4(1.0); }\n";

std::vector<GLuint> Attached(GLuint program) {
    GLuint ids[8] = {0};
    GLsizei n = 0;
    glGetAttachedShaders(program, 8, &n, ids);
    std::vector<GLuint> result(ids, ids + n);
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace

// What GL holds after each Link is what the program holds, and the link
// status answers for that: a second fragment shader replaces the first, a
// dropped shader goes, linking the same set again raises no GL error. Only a
// failed link says anything, once, with the log.
TEST_F(ShaderTest, LinkingAgainAttachesWhatTheProgramHolds) {
    SourceFile vs("velm_shader_test_relink.vp", kVertex), red("velm_shader_test_red.fp", kRed),
        green("velm_shader_test_green.fp", kGreen), bad("velm_shader_test_unresolved.fp", kUnresolved);
    StrongHandle<Shader> v(new Shader(GL_VERTEX_SHADER, vs.path));
    StrongHandle<Shader> r(new Shader(GL_FRAGMENT_SHADER, red.path));
    StrongHandle<Shader> g(new Shader(GL_FRAGMENT_SHADER, green.path));
    StrongHandle<Shader> u(new Shader(GL_FRAGMENT_SHADER, bad.path));
    GLint compiled = GL_FALSE;
    glGetShaderiv(u->m_glId, GL_COMPILE_STATUS, &compiled);
    ASSERT_EQ(compiled, GL_TRUE) << "the broken one must fail only at the link";
    const std::string failed = "ShaderProgram: cannot link (vertex '" + vs.path + "', fragment '" + bad.path + "'): ";

    StrongHandle<ShaderProgram> p(new ShaderProgram());
    struct Step {
        Shader* vertex;
        Shader* frag;
        bool links;
        int red;  // 255 red, 0 green, -1 nothing to draw
    };
    const Step steps[] = {
        {v.Get(), r.Get(), true, 255},  // first link
        {v.Get(), g.Get(), true, 0},    // a second fragment shader replaces the first
        {v.Get(), g.Get(), true, 0},    // the same set again
        {v.Get(), u.Get(), false, -1},  // fails: said once
        {v.Get(), u.Get(), false, -1},  // fails again: said again, once
        {v.Get(), r.Get(), true, 255},  // mended
        {nullptr, g.Get(), true, 0},    // the vertex shader dropped
        {v.Get(), nullptr, true, -1},   // the fragment shader dropped
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        p->AttachVertexShader(s.vertex);
        p->AttachFragShader(s.frag);
        while (glGetError() != GL_NO_ERROR) {
        }
        testing::internal::CaptureStdout();
        p->Link();
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<GLuint> want;
        if (s.vertex) want.push_back(s.vertex->m_glId);
        if (s.frag) want.push_back(s.frag->m_glId);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Attached(p->m_glId), want);
        GLint linked = GL_FALSE;
        glGetProgramiv(p->m_glId, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked == GL_TRUE, s.links);
        if (s.links) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said.substr(0, failed.size()), failed);
            EXPECT_GT(said.size(), failed.size() + 1) << "the log follows";
            EXPECT_EQ(said.find("ShaderProgram:", 1), std::string::npos) << "once: " << said;
            EXPECT_EQ(said.back(), '\n');
        }
        if (s.red < 0) continue;
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        p->Begin();
        {
            ScreenSpace screen;
            DrawRect({10, 10}, {50, 50});
        }
        p->End();
        const Rgba px = ReadPixel(30, 30);
        EXPECT_EQ(px.r, s.red);
        EXPECT_EQ(px.g, 255 - s.red);
    }
}
