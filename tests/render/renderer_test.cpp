// The renderer's draw state, its recovery after a failed render pass and
// the per-frame GL error poll.
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "core/config_file.h"
#include "gl_env.h"
#include "render/shader_program.h"

using namespace velm;
using namespace velm_test;

namespace {

// Links a minimal vertex and fragment pair and returns the program id, which the caller must
// delete or hand to a ShaderProgram. The link check is an EXPECT because ASSERT needs a function
// returning void; after a failed link the id still comes back, with the test already marked as
// failed.
GLuint LinkTrivialProgram() {
    const char* vs = "void main() { gl_Position = ftransform(); }";
    const char* fs = "void main() { gl_FragColor = vec4(1.0); }";
    GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL keeps an attached shader until its program goes, so these calls only mark the two for
    // deletion and the program id is the one thing left to release.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return p;
}

// Reads one integer, so pass only queries with a single result: GL_VIEWPORT writes four values and
// would run past v. A query GL refuses leaves the 0 in place.
GLint Get(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

class RendererTest : public ::testing::Test {
protected:
    // g_renderer is shared by the tests, so its flag and program slot are emptied before each one
    // as well as after it.
    void SetUp() override {
        ResetState();
        g_renderer->m_defaultShaderActive = false;
        g_renderer->m_currentProgram.Reset();
    }
    void TearDown() override {
        g_renderer->m_defaultShaderActive = false;
        g_renderer->m_currentProgram.Reset();
        // Emptying the slot is not enough, because tests also make programs current with
        // glUseProgram directly, which the slot does not record.
        glUseProgram(0);
    }
};

}  // namespace

TEST_F(RendererTest, DefaultShaderBracketsFixedFunctionDrawing) {
    const GLuint p = LinkTrivialProgram();
    // A program is made current first, so that the 0 read after Begin shows that Begin itself
    // unbound it.
    glUseProgram(p);
    g_renderer->BeginDefaultShader();
    EXPECT_TRUE(g_renderer->m_defaultShaderActive);
    EXPECT_EQ(Get(GL_CURRENT_PROGRAM), 0);

    // End only clears the flag: it restores no program.
    glUseProgram(p);
    g_renderer->EndDefaultShader();
    EXPECT_FALSE(g_renderer->m_defaultShaderActive);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_CURRENT_PROGRAM)), p);
    // Without a Begin before it, still only the flag.
    g_renderer->EndDefaultShader();
    EXPECT_FALSE(g_renderer->m_defaultShaderActive);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_CURRENT_PROGRAM)), p);
    // GL puts off deleting a program while it is current, so it is unbound first.
    glUseProgram(0);
    glDeleteProgram(p);
}

TEST_F(RendererTest, ProgramBeginAndEndFillTheCurrentProgramSlot) {
    // The ShaderProgram takes over the GL id, so no glDeleteProgram follows in this test. The
    // handle holds the first reference.
    StrongHandle<ShaderProgram> a(new ShaderProgram(LinkTrivialProgram()));
    StrongHandle<ShaderProgram> b(new ShaderProgram(LinkTrivialProgram()));
    a->Begin();
    EXPECT_EQ(g_renderer->m_currentProgram.Get(), a.Get());
    // One reference from the handle a and one from the slot.
    EXPECT_EQ(a->m_refCount, 2);
    b->Begin();  // replaces the reference to the other program
    EXPECT_EQ(a->m_refCount, 1);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_CURRENT_PROGRAM)), b->m_glId);
    b->End();
    EXPECT_FALSE(g_renderer->m_currentProgram);
    EXPECT_EQ(b->m_refCount, 1);
    EXPECT_EQ(Get(GL_CURRENT_PROGRAM), 0);
}

// Runs the recovery from three starting points. The GL program goes back to 0 when the default
// shader flag is set or the slot is filled; with neither, a program that is current in GL alone
// stays current.
TEST_F(RendererTest, HandleErrorDrawRestoresTheListedStateOnly) {
    struct Case {
        const char* name;
        bool defaultShader;
        bool program;     // a program made current through the slot
        bool unprogramUse;  // program current in GL but not in the slot
        bool expectProgramCleared;
    } cases[] = {
        {"nothing active", false, false, true, false},
        {"default shader left open", true, false, true, true},
        {"program left current", false, true, false, true},
    };
    for (const Case& c : cases) {
        ResetState();
        GLuint loose = 0;
        GLuint heldId = 0;
        if (c.unprogramUse) {
            loose = LinkTrivialProgram();
            glUseProgram(loose);
        }
        if (c.program) {
            // This handle dies with the block, which leaves the slot holding the one reference.
            // Clearing the slot must therefore also delete the GL program, which is checked
            // further down with glIsProgram.
            StrongHandle<ShaderProgram> p(new ShaderProgram(LinkTrivialProgram()));
            heldId = p->m_glId;
            p->Begin();
        }  // the slot's reference alone keeps it alive now
        if (c.program) {
            EXPECT_TRUE(glIsProgram(heldId)) << c.name;
        }
        g_renderer->m_defaultShaderActive = c.defaultShader;

        // Mess up everything the routine restores, plus what it must not touch.
        GLuint fbo = 0, buffers[2] = {};
        glGenFramebuffersEXT(1, &fbo);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        // The colour, texture coordinate and normal arrays must be off afterwards, while the
        // vertex array is expected to stay on.
        for (GLenum a : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY})
            glEnableClientState(a);
        glViewport(5, 6, 7, 8);
        glEnable(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        // GL_INVALID_ENUM is not a capability, so glEnable refuses it and records the error of
        // that name. HandleErrorDraw has to consume it, as glGetError must find nothing
        // afterwards.
        glEnable(GL_INVALID_ENUM);  // leaves an error behind

        testing::internal::CaptureStdout();
        g_renderer->HandleErrorDraw();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "ERROR detected: HandleErrorDraw()\n") << c.name;

        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
        EXPECT_EQ(g_renderer->m_defaultShaderActive, c.defaultShader) << "flag unchanged: " << c.name;
        EXPECT_FALSE(g_renderer->m_currentProgram) << c.name;
        if (c.expectProgramCleared) {
            EXPECT_EQ(Get(GL_CURRENT_PROGRAM), 0) << c.name;
        } else {
            EXPECT_EQ(static_cast<GLuint>(Get(GL_CURRENT_PROGRAM)), loose) << "no glUseProgram: " << c.name;
        }
        if (c.program) {
            EXPECT_FALSE(glIsProgram(heldId)) << "released with the slot: " << c.name;
        }
        EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING_EXT), 0) << c.name;
        EXPECT_EQ(Get(GL_ARRAY_BUFFER_BINDING), 0) << c.name;
        EXPECT_EQ(Get(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0) << c.name;
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY)) << c.name;
        GLint vp[4] = {};
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(vp[0], 0);
        EXPECT_EQ(vp[1], 0);
        EXPECT_EQ(vp[2], WindowWidth());
        EXPECT_EQ(vp[3], WindowHeight());
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending is not its business";
        // The stack's base entry plus the one pushed above make 2; a recovery that popped would
        // give 1.
        EXPECT_EQ(Get(GL_PROJECTION_STACK_DEPTH), 2) << "matrices are not popped";

        // The pop has to come before the switch to GL_MODELVIEW, because it acts on the stack of
        // the current matrix mode and the push was made on the projection stack.
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDeleteFramebuffersEXT(1, &fbo);
        glDeleteBuffers(2, buffers);
        glUseProgram(0);
        if (loose) glDeleteProgram(loose);
        g_renderer->m_defaultShaderActive = false;
    }
}

TEST_F(RendererTest, ErrorPollFollowsTheSetting) {
    const std::string path = ::testing::TempDir() + "velm_renderer.ini";
    struct Case {
        const char* ini;
        bool polls;
    } cases[] = {{"[Window]\nGLCheckError = 1\n", true},
                 {"[Window]\nGLCheckError = 0\n", false},
                 {"[Window]\nFPS = 60\n", false},
                 {"[Other]\nGLCheckError = 1\n", false}};
    for (const Case& c : cases) {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // ConfigFile opens the path. Opening it again truncates what the previous case wrote.
        std::ofstream(path) << c.ini;
        ConfigFile ini(path);
        // The braces matter: with parentheses this line would declare a function named r that
        // takes a Settings.
        Renderer r{Settings(ini)};
        EXPECT_EQ(r.m_checkGLErrors, c.polls) << c.ini;
        EXPECT_FALSE(r.m_defaultShaderActive);
        EXPECT_FALSE(r.m_currentProgram);
        // Leaves a GL_INVALID_ENUM error for the poll to find. When polling is off, the glGetError
        // below takes it away, so the next case starts without one.
        glEnable(GL_INVALID_ENUM);
        EXPECT_EQ(r.PollGLErrors(), c.polls) << c.ini;
        // The poll clears the error; without it, the error is still there.
        EXPECT_EQ(glGetError(), c.polls ? static_cast<GLenum>(GL_NO_ERROR) : static_cast<GLenum>(GL_INVALID_ENUM))
            << c.ini;
    }
    std::remove(path.c_str());
}

TEST_F(RendererTest, DescriptionNamesTheContextInItsFixedForm) {
    const std::string d = g_renderer->Description();
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(d.rfind("OpenGL version " + version + "\n\tShading model: ", 0), 0u) << d;
    EXPECT_NE(d.find("\n\tVendor: "), std::string::npos) << d;
    const std::string tail = "\tRenderer: " + renderer + "\n";
    // The text is held to 255 characters, so at full length the renderer line may be cut short and
    // its end is compared only below that.
    if (d.size() < 255) {
        EXPECT_EQ(d.substr(d.size() - tail.size()), tail) << d;
    }
    EXPECT_LE(d.size(), 255u);
}

// Every setter makes its GL call and writes it down; a saved state put back
// restores GL and the record alike.
TEST_F(RendererTest, SettersReachGLAndTheRecord) {
    Renderer& r = *g_renderer;
    r.SetViewport(1, 2, 30, 40);
    r.SetScissor(3, 4, 50, 60);
    r.SetClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    r.SetClearDepth(0.5f);
    r.SetLineWidth(2.0f);
    r.SetPointSize(3.0f);
    r.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    r.SetPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    r.SetDepthMask(false);
    r.SetCullFace(GL_FRONT);
    r.SetEnabled(GL_BLEND, true);
    r.SetEnabled(GL_DITHER, false);

    GLint vp[4], sc[4], pm[2];
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetIntegerv(GL_SCISSOR_BOX, sc);
    glGetIntegerv(GL_POLYGON_MODE, pm);
    GLfloat cc[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, cc);
    const GraphicsState& s = r.State();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vp[i], s.m_viewport[i]);
        EXPECT_EQ(sc[i], s.m_scissor[i]);
        // The four colour parts are exact in binary, so the floats can be compared without a
        // tolerance.
        EXPECT_EQ(cc[i], s.m_clearColor[i]);
    }
    EXPECT_EQ(vp[2], 30);
    EXPECT_EQ(sc[3], 60);
    EXPECT_EQ(pm[0], GL_LINE);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_BLEND_SRC_RGB)), s.m_blendSrc);
    EXPECT_EQ(s.m_blendSrc, static_cast<uint32_t>(GL_SRC_ALPHA));
    EXPECT_EQ(Get(GL_DEPTH_WRITEMASK), 0);
    EXPECT_FALSE(s.m_depthMask);
    EXPECT_EQ(Get(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(s.IsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    EXPECT_FALSE(s.IsEnabled(GL_DITHER));
    EXPECT_FALSE(s.IsEnabled(GL_DEPTH_TEST));  // never switched: GL's default

    // A setter calls GL even when the record already holds the value, so
    // state changed behind the renderer's back is still overwritten.
    glViewport(9, 9, 9, 9);
    r.SetViewport(1, 2, 30, 40);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 1);
    EXPECT_EQ(vp[2], 30);

    ResetState();
    // Put back through the setters, so that the record returns to GL's defaults together with GL.
    // Dithering is on by default, hence true.
    r.SetEnabled(GL_BLEND, false);
    r.SetEnabled(GL_DITHER, true);
    r.SetPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    r.SetDepthMask(true);
    r.SetCullFace(GL_BACK);
    r.SetBlendFunc(GL_ONE, GL_ZERO);
}

TEST_F(RendererTest, RestoreStatePutsBackWhatWasSaved) {
    Renderer& r = *g_renderer;
    // Sets a known starting point through the renderer, so the saved copy does not depend on what
    // earlier tests recorded.
    r.SetViewport(0, 0, WindowWidth(), WindowHeight());
    r.SetEnabled(GL_BLEND, false);
    r.SetBlendFunc(GL_ONE, GL_ZERO);
    r.SetClearColor(0, 0, 0, 0);
    // A copy by value, so the setters called below cannot change what will be restored.
    const GraphicsState saved = r.State();

    StrongHandle<ShaderProgram> p(new ShaderProgram(LinkTrivialProgram()));
    GLuint fbo = 0;
    glGenFramebuffersEXT(1, &fbo);
    r.SetViewport(4, 5, 6, 7);
    r.SetEnabled(GL_BLEND, true);
    r.SetEnabled(GL_DEPTH_TEST, true);  // first switched after the save
    r.SetBlendFunc(GL_SRC_ALPHA, GL_ONE);
    r.SetClearColor(1, 1, 1, 1);
    r.UseProgram(p->m_glId);
    r.BindFramebuffer(fbo);

    // The restore has to undo the depth test as well, although it was switched on after the save,
    // and to unbind both the program and the framebuffer.
    r.RestoreState(saved);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[2], WindowWidth());
    EXPECT_EQ(vp[3], WindowHeight());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "back to GL's default";
    EXPECT_EQ(Get(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(Get(GL_BLEND_DST_RGB), GL_ZERO);
    GLfloat cc[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, cc);
    EXPECT_EQ(cc[0], 0.0f);
    EXPECT_EQ(Get(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(r.State().m_program, 0u);
    EXPECT_EQ(r.State().m_framebuffer, 0u);
    EXPECT_EQ(r.State().m_viewport[2], WindowWidth());
    EXPECT_FALSE(r.State().IsEnabled(GL_DEPTH_TEST));
    glDeleteFramebuffersEXT(1, &fbo);
}

namespace {

// Plain tests without the fixture, since they leave the renderer's draw state alone.
TEST(RendererEntryPoints, AllThereWithTheTestContext) {
    EXPECT_EQ(velm::Renderer::MissingEntryPoints(), "");
    EXPECT_EQ(velm::g_renderer->m_failure, "");
}

TEST(RendererEntryPoints, NullOnesAreNamed) {
    int present = 0;
    const velm::Renderer::EntryPoint list[] = {
        {"glOne", &present}, {"glTwo", nullptr}, {"glThree", &present}, {"glFour", nullptr}};
    // The missing names come in list order, joined by a comma and a space, with no separator at
    // the end.
    EXPECT_EQ(velm::Renderer::MissingEntryPoints(list, 4), "glTwo, glFour");
    // With a count of 1 only glOne is looked at, so the null glTwo behind it is not reported.
    EXPECT_EQ(velm::Renderer::MissingEntryPoints(list, 1), "");
}

}  // namespace
