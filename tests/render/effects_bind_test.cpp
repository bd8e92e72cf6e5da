// The effect types as scripts see them: Perlin2d, CubicSpline2d, the
// shaders and programs, Fbo and Particles2d — every argument form and
// message, member access, and what the calls do on a real GL context.
#include <gtest/gtest.h>

#include "arg_case.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "core/error_box.h"
#include "gl_env.h"
#include "host/bindings.h"
#include "render/cubic_spline2d_bind.h"
#include "render/fbo.h"
#include "render/fbo_bind.h"
#include "render/gfx_bind.h"
#include "render/particles2d.h"
#include "render/particles2d_bind.h"
#include "render/perlin2d.h"
#include "render/perlin2d_bind.h"
#include "render/renderer.h"
#include "render/shader_bind.h"
#include "render/shader_program.h"
#include "render/texture_bind.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;
using namespace velm_test;

namespace {

// Drives the effect types through script text on a real GL context and checks what comes back. The
// fixture builds a machine, registers the types and writes a small fragment shader file. Run
// executes a script and returns its log, and the tests then read script globals, GL state or the
// native objects behind the values. Globals last from one Run to the next within a machine, so a
// test can build objects in one script and use them in another. The table tests call SetUp and
// TearDown for each row, so no row sees another's globals.
const char* const kVertexFile = "common/shader/fboDefault.vp";

// The machine belongs to the fixture, while g_renderer is shared and outlives it. TearDown
// therefore has to undo renderer state as well as drop the machine.
class EffectsBind : public ::testing::Test {
protected:
    void SetUp() override {
        ResetState();
        m = std::make_unique<gmMachine>();
        gmRegisterStandardLibraries(m.get());
        // The order of these registrations decides the user type ids that appear in kArgCases,
        // such as 14 for a texture. Moving a call, or putting a new type before the shaders,
        // shifts those numbers and breaks the expected messages.
        RegisterGfxLibrary(m.get());
        RegisterPerlin2dType(m.get());
        RegisterTextureType(m.get());
        RegisterVertexShaderType(m.get());
        RegisterFragShaderType(m.get());
        RegisterFboType(m.get());
        RegisterShaderProgramType(m.get());
        RegisterCubicSpline2dType(m.get());
        RegisterParticles2dType(m.get());
        // The unnamed stream closes at the end of this statement, so the whole file is on disk
        // before a script opens it through FS.
        std::ofstream(FragFile()) << "uniform vec4 col;\nvoid main() { gl_FragColor = col; }\n";
    }
    void TearDown() override {
        // A table test has already dropped its last machine when the framework calls this once
        // more; resetting an empty pointer does nothing.
        m.reset();
        std::remove(FragFile().c_str());
        // A script that stops early can leave its program in use or a target's viewport set, and
        // the next test would draw with them.
        g_renderer->EndProgram();
        g_renderer->SetViewport(0, 0, WindowWidth(), WindowHeight());
    }

    // One file per process: ctest runs the cases of this file side by side.
    static std::string FragFile() {
        return ::testing::TempDir() + "velm_effects_bind_" + std::to_string(getpid()) + ".fp";
    }

    // Runs script text with handy globals; returns everything logged.
    std::string Run(const std::string& text) {
        // A is a vec2 and B a vec3, so rows can pass a value of the right or the wrong type
        // without building one. The prefix runs on each call and sets these four globals afresh,
        // so a script should not keep its own values under their names.
        const std::string all = "global A = v2(1.0, 2.0); global B = v3(1.0, 2.0, 3.0); global VS = \"" +
                                std::string(kVertexFile) + "\"; global FS = \"" + FragFile() + "\";\n" + text;
        m->RunText(all.c_str());
        std::string log;
        for (const std::string& e : m->GetLog()) log += e;
        // Without this the next Run on the same machine would return these messages again.
        m->ClearLog();
        return log;
    }
    gmVariable Global(const char* name) { return m->GetGlobal(name); }
    float GlobalFloat(const char* name) { return gmToFloat(Global(name)); }

    std::unique_ptr<gmMachine> m;
};


// Each row pairs a script with the message expected from it. Rows run on separate machines, so
// each must create the objects it uses. Parameters count from 0: Perlin2d(0.5, 2, 4) is refused
// for param 1, because an int does not pass as a float there, while CalcPosAt(1) accepts one.
const ArgCase kArgCases[] = {
    {"Perlin2d()", ""},
    {"Perlin2d(0.5, 2.0, 4)", ""},
    {"Perlin2d(1, 2.0, 4)", "expecting param 0 as float"},
    {"Perlin2d(0.5, 2, 4)", "expecting param 1 as float"},
    {"Perlin2d(0.5, 2.0, 4.0)", "expecting param 2 as int"},
    {"Perlin2d(0.5)", "expecting 3 param(s)"},
    {"p = Perlin2d(); p.Get(A); p.Get(0.5, 1.5)", ""},
    {"p = Perlin2d(); p.Get(B)", "expecting param 0 as vec2"},
    {"p = Perlin2d(); p.Get(1, 2)", "expecting param 0 as float"},
    {"p = Perlin2d(); p.Get(1.0, 2)", "expecting param 1 as float"},
    {"p = Perlin2d(); p.Get()", "-"},
    {"p = Perlin2d(); p.Get(1.0, 2.0, 3.0)", "-"},

    {"s = CubicSpline2d(1, 2); s.CalcPosAt(0.5); s.CalcPosAt(1)", ""},
    {"s = CubicSpline2d(); s.CalcPosAt()", "expecting 1 param(s)"},
    {"s = CubicSpline2d(); s.CalcPosAt(A)", "expecting param 0 as float or int"},
    {"s = CubicSpline2d(); s.GetControlPt()", "expecting 1 param(s)"},
    {"s = CubicSpline2d(); s.GetControlPt(0.0)", "expecting param 0 as int"},
    {"s = CubicSpline2d(); s.AddControlPt()", "expecting 1 param(s)"},
    {"s = CubicSpline2d(); s.AddControlPt(B)", "expecting param 0 as vec2"},
    {"s = CubicSpline2d(); s.RemoveControlPt(); s.SortControlPtsByX(); s.SortControlPtsByY(); s.NumControlPts()", ""},

    {"VertexShader()", "expecting 1 param(s)"},
    {"VertexShader(1)", "expecting param 0 as string"},
    {"FragShader()", "expecting 1 param(s)"},
    {"FragShader(A)", "expecting param 0 as string"},
    {"v = VertexShader(VS); v.GetId(); f = FragShader(FS); f.GetId()", ""},
    {"p = ShaderProgram(1); p.Begin(); p.End(); p.Link(); p.GetShaderUniforms()", ""},
    {"p = ShaderProgram(); p.AttachVertexShader()", "expecting 1 param(s)"},
    {"p = ShaderProgram(); p.AttachVertexShader(FragShader(FS))", "expecting param 0 as user type 15"},
    {"p = ShaderProgram(); p.AttachFragShader(VertexShader(VS))", "expecting param 0 as user type 16"},
    {"p = ShaderProgram(); p.AttachFragShader(1)", "expecting param 0 as user type 16"},
    {"p = ShaderProgram(); p.SetUniformInt(1)", "expecting 2 param(s)"},
    {"p = ShaderProgram(); p.SetUniformInt(1, 2.0)", "expecting param 1 as int"},
    {"p = ShaderProgram(); p.SetUniformInt(1.0, 2)", "expecting param 0 as int"},
    {"p = ShaderProgram(); p.SetUniformInt4(1, 2, 3, 4)", "expecting 5 param(s)"},
    {"p = ShaderProgram(); p.SetUniformInt4(1, 2, 3, 4.0, 5)", "expecting param 3 as int"},
    {"p = ShaderProgram(); p.SetUniformFloat4(1, 2, 3, 4)", "expecting 5 param(s)"},
    {"p = ShaderProgram(); p.SetUniformFloat4(1.0, 2, 3, 4, 5)", "expecting param 0 as int"},
    {"p = ShaderProgram(); p.SetUniformFloat4(1, 2, A, 4, 5)", "expecting param 2 as float or int"},
    {"p = ShaderProgram(); p.SetUniformInt4(1.0, 2, 3, 4, 5)", "expecting param 0 as int"},
    {"p = ShaderProgram(); p.SetUniformInt4(1, 2.0, 3, 4, 5)", "expecting param 1 as int"},
    {"p = ShaderProgram(); p.SetUniformInt4(1, 2, 3, 4, 5.0)", "expecting param 4 as int"},
    {"p = ShaderProgram(); p.SetUniformFloat4(1, \"x\", 3, 4, 5)", "expecting param 1 as float or int"},
    {"p = ShaderProgram(); p.SetUniformFloat4(1, 2, 3, 4, B)", "expecting param 4 as float or int"},
    {"p = ShaderProgram(); f = p.SetUniformInt; x = Perlin2d(); x:f(1, 2)", "-"},

    {"Fbo(100)", "expecting 2 param(s)"},
    {"Fbo(A, 4)", "expecting param 0 as float or int"},
    {"Fbo(4, \"x\")", "expecting param 1 as float or int"},
    {"f = Fbo(8, 8.5); f.Begin(); f.End(); f.Width(); f.Height(); f.GetTex()", ""},
    {"f = Fbo(8, 8); f.SetColorTex()", "expecting 1 param(s)"},
    {"f = Fbo(8, 8); f.SetColorTex(f)", "expecting param 0 as user type 14"},
    {"f = Fbo(8.5, 8); f.SetColorTex(Texture(v2(8, 8)))", ""},

    {"Particles2d(); Particles2d(4)", ""},
    {"Particles2d(4.0)", "-"},
    {"e = Particles2d(4); e.Update()", "expecting 1 param(s)"},
    {"e = Particles2d(4); e.Update(1)", "expecting param 0 as float"},
    {"e = Particles2d(4); e.Emit()", "expecting 1 param(s)"},
    {"e = Particles2d(4); e.Emit(1.0)", "expecting param 0 as int"},
    {"e = Particles2d(4); e.Update(0.01); e.Emit(2); e.Draw(); e.NumParticles(); e.NumParticlesMax(); e.UpdateTime()",
     ""},
};

}  // namespace

TEST_F(EffectsBind, ArgumentFormsAndMessages) {
    // Ids in this machine: the standard libraries' types take 9 to 12, then
    // Perlin2d 13, Texture 14, VertexShader 15, FragShader 16, Fbo 17, ...
    for (const ArgCase& c : kArgCases) {
        // The framework has already called SetUp once, so the first pass replaces that machine;
        // later passes start from the empty pointer TearDown leaves.
        SetUp();
        // Console output from the calls is captured only to keep it out of the test's own output;
        // it is thrown away, and the check uses the log.
        testing::internal::CaptureStdout();
        const std::string log = Run(std::string(c.call) + ";\nglobal g_done = 1;");
        testing::internal::GetCapturedStdout();
        // g_done becomes an int only if the script runs on past the tested call. The machine is
        // new for each row, so the value cannot be left over from an earlier one.
        const bool done = Global("g_done").m_type == GM_INT;
        ExpectArgCase(c, log, done);
        TearDown();
    }
}

TEST_F(EffectsBind, NoiseAndSplinesFromScripts) {
    ASSERT_EQ(Run("p = Perlin2d(); global a = p.Get(v2(0.3, 0.7)); global b = p.Get(0.3, 0.7);"
                  "q = Perlin2d(0.5, 2.0, 1); global c = q.Get(3.0, -2.0);"),
              "");
    // Exact equality is intended: the script's default noise must match a default native Perlin2d,
    // and the vec2 and two-float forms must agree with each other.
    EXPECT_EQ(GlobalFloat("a"), Perlin2d().Get(0.3f, 0.7f));
    EXPECT_EQ(GlobalFloat("a"), GlobalFloat("b"));
    EXPECT_EQ(GlobalFloat("c"), Perlin2d::Smooth(3, -2));

    // The points go in as x = 2, 0, 1, so the curve is right only after the sort gives (0,0),
    // (1,2), (2,0). With two segments, t = 0.5 lands on the middle point, (1,2).
    ASSERT_EQ(Run("s = CubicSpline2d(); global none = s.CalcPosAt(0.5);"
                  "s.AddControlPt(v2(2, 0)); s.AddControlPt(v2(0, 0)); s.AddControlPt(v2(1, 2));"
                  "s.SortControlPtsByX(); global mid = s.CalcPosAt(0.5); global n = s.NumControlPts();"
                  "global first = s.GetControlPt(0); global outside = s.GetControlPt(3);"
                  "global below = s.GetControlPt(-1); s.RemoveControlPt(); global n2 = s.NumControlPts();"),
              "");
    // The empty spline answers (-1, -1). A vec2 variable keeps its x in m_float and its y in m_y.
    EXPECT_EQ(Global("none").m_float, -1.0f);
    EXPECT_NEAR(Global("mid").m_float, 1.0f, 1e-5f);
    EXPECT_NEAR(Global("mid").m_y, 2.0f, 1e-5f);
    EXPECT_EQ(Global("n").m_int, 3);
    EXPECT_EQ(Global("first").m_float, 0.0f);
    // With three points the valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(Global("outside").m_type, GM_NULL) << "outside the list: null";
    EXPECT_EQ(Global("below").m_type, GM_NULL);
    EXPECT_EQ(Global("n2").m_int, 2);
}

TEST_F(EffectsBind, AProgramFromScriptFillsAQuadWithItsUniformColour) {
    testing::internal::CaptureStdout();
    // The colour's location is looked up by name in the table from GetShaderUniforms, which is
    // read after Link. The uniform is set between Begin and End, while the program is in use.
    const std::string log = Run(
        "p = ShaderProgram(); p.AttachVertexShader(VertexShader(VS)); p.AttachFragShader(FragShader(FS));"
        "p.Link(); global u = p.GetShaderUniforms(); p.Begin();"
        "p.SetUniformFloat4(u[\"col\"][\"id\"], 1, 0, 0, 1);"
        "Gfx.DrawScreenUV(v2(0.0, 0.0), v2(0.25, 0.25)); p.End(); global code = u[\"col\"][\"type\"];");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(log, "");
    EXPECT_EQ(Global("code").m_int, 2);
    // The full-target vertex program puts the quad's clip-space corners
    // through: the top-left quarter-by-quarter corner of the window.
    const Rgba inside = ReadPixel(WindowWidth() / 8, WindowHeight() - WindowHeight() / 8);
    // One eighth of the window in from the edges is the middle of a quad a quarter of the window
    // wide and high, well away from its borders.
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.g, 0);
    // The window's centre lies outside the quad, so red here would mean the quad covered too much.
    EXPECT_EQ(ReadPixel(WindowWidth() / 2, WindowHeight() / 2).r, 0);
    EXPECT_FALSE(g_renderer->m_currentProgram);
}

// Each setter reaches the program in use with its values; ints pass to the
// float setter as their values.
TEST_F(EffectsBind, UniformSettersFromScriptsReachTheProgramInUse) {
    const std::string frag = ::testing::TempDir() + "velm_effects_setters_" + std::to_string(getpid()) + ".fp";
    // All three uniforms feed gl_FragColor on purpose. A linker may drop a uniform that does not
    // affect the output, and its location would then be -1 and fail the check below.
    std::ofstream(frag) << "uniform int i;\nuniform ivec4 iv;\nuniform vec4 fv;\n"
                           "void main() { gl_FragColor = fv + vec4(iv) * float(i); }\n";
    // p is global so that the native program can be fetched from it and the next script can go on
    // using it.
    ASSERT_EQ(Run("global p = ShaderProgram(); p.AttachVertexShader(VertexShader(VS));"
                  "p.AttachFragShader(FragShader(\"" + frag + "\")); p.Link();"),
              "");
    std::remove(frag.c_str());
    const GLuint id = static_cast<ShaderProgram*>(Global("p").GetUserObject()->m_user)->m_glId;
    const GLint i = glGetUniformLocation(id, "i"), iv = glGetUniformLocation(id, "iv"),
                fv = glGetUniformLocation(id, "fv");
    ASSERT_TRUE(i >= 0 && iv >= 0 && fv >= 0) << i << " " << iv << " " << fv;
    // Locations are pasted into the script as numbers. The -3 given to SetUniformFloat4 is an int
    // and must arrive as -3.0. GL ignores location -1, so the last setter must change nothing and
    // log nothing.
    ASSERT_EQ(Run("p.Begin(); p.SetUniformInt(" + std::to_string(i) + ", 7); p.SetUniformInt4(" +
                  std::to_string(iv) + ", 1, -2, 3, 40); p.SetUniformFloat4(" + std::to_string(fv) +
                  ", 0.5, -3, 2.0, 8.25); p.SetUniformInt(-1, 1); p.End();"),
              "");
    GLint gotI = 0, gotIv[4] = {0, 0, 0, 0};
    GLfloat gotFv[4] = {0, 0, 0, 0};
    // Uniform values are stored in the program object, so they can be read back by id after End
    // has taken the program out of use.
    glGetUniformiv(id, i, &gotI);
    glGetUniformiv(id, iv, gotIv);
    glGetUniformfv(id, fv, gotFv);
    EXPECT_EQ(gotI, 7);
    const GLint wantIv[4] = {1, -2, 3, 40};
    const GLfloat wantFv[4] = {0.5f, -3.0f, 2.0f, 8.25f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(gotIv[k], wantIv[k]) << k;
        EXPECT_EQ(gotFv[k], wantFv[k]) << k;
    }
}

TEST_F(EffectsBind, RenderTargetsFromScripts) {
    // The fractional sizes are cut, not rounded: 256.9 becomes 256 and 128.2 becomes 128. The
    // script stops after the second Begin, leaving the target bound so that its viewport can be
    // read.
    ASSERT_EQ(Run("global f = Fbo(256.9, 128.2); global w = f.Width(); global h = f.Height(); f.Begin();"
                  "global t1 = f.GetTex(); global t2 = f.GetTex(); f.End();"
                  "big = Texture(v2(512, 512)); f.SetColorTex(big); f.Begin();"),
              "");
    EXPECT_EQ(Global("w").m_int, 256);
    EXPECT_EQ(Global("h").m_int, 128);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 512) << "Begin follows the swapped-in texture";
    Fbo* fbo = static_cast<Fbo*>(Global("f").GetUserObject()->m_user);
    ASSERT_EQ(Run("f.End(); global same = t1.Id() == t2.Id(); global w2 = f.Width();"), "");
    // Both values were taken before the swap, so they still name the first colour texture.
    EXPECT_EQ(Global("same").m_int, 1) << "two values, one texture";
    // The swap changes only the texture: the target still reports 256 while its colour texture is
    // 512 wide, and Begin's viewport went by the texture.
    EXPECT_EQ(Global("w2").m_int, 256);
    EXPECT_EQ(fbo->m_colorTex->m_width, 512);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], WindowWidth());
}

TEST_F(EffectsBind, ParticlePropertiesThroughMemberAccess) {
    // Names match whatever their case, and a float given to an int property is cut, 3.9 to 3. A
    // refused value leaves the property as it was: pos keeps the zeros set before the row's
    // assignment, and speed keeps its starting 150.
    const struct {
        const char* set;
        const char* get;
        const char* want;  // printed text of the value read back
        const char* log;
    } cases[] = {
        {"e.SPEED = 10.0", "e.speed", "10", ""},
        {"e.speed = 7", "e.speed", "7", ""},  // an int becomes its float value
        {"e.numParticlesPerEmission = 3", "e.NumParticlesPerEmission", "3", ""},
        {"e.numParticlesPerEmission = 3.9", "e.numParticlesPerEmission", "3", ""},
        {"e.pos = v2(4.0, 5.0)", "e.pos", "v2(4.000000, 5.000000)", ""},
        {"e.colorStart = v3(0.5, 0.25, 1.0)", "e.colorstart", "v3(0.500000, 0.250000, 1.000000)", ""},
        {"e.blendSrc = 1", "e.blendsrc", "1", ""},
        {"e.pos = v3(1.0, 2.0, 3.0)", "e.pos", "v2(0.000000, 0.000000)",
         "Setting Particles2d property 'pos' as invalid type"},
        {"e.speed = \"fast\"", "e.speed", "150", "Setting Particles2d property 'speed' as invalid type"},
        {"e.bogus = 1", "e.bogus", "null", "Setting invalid property bogus"},
    };
    // Static so that the print hook can reach it: the lambda captures nothing, and a static local
    // needs no capture. It outlives each row, hence the clear below.
    static std::string printed;
    for (const auto& c : cases) {
        SetUp();
        printed.clear();
        m->GetHooks().m_print = [](gmMachine*, const char* text) { printed += text; };
        // The row's assignment, the print and g_done share one script, so a property error that
        // stopped it would show up as a missing g_done.
        const std::string log =
            Run(std::string("e = Particles2d(4); e.pos = v2(0.0, 0.0); ") + c.set + "; print(" + c.get +
                "); global g_done = 1;");
        EXPECT_EQ(Global("g_done").m_int, 1) << c.set << ": the script goes on";
        EXPECT_EQ(printed, std::string(c.want) + " ") << c.set;  // print ends each argument with a space
        // rfind from position 0 tests only that the log starts with the message, whatever text
        // follows it. An empty expectation would match any log, so such rows are checked again
        // below.
        EXPECT_EQ(log.rfind(c.log, 0), 0u) << c.set << ": " << log;
        if (*c.log == 0) {
            EXPECT_EQ(log, "") << c.set;
        }
        TearDown();
    }
}

// Emissions draw from the machine's generator: a seeded script repeats, and
// the first particle's position follows the draw order (y first, then x).
TEST_F(EffectsBind, SeededEmissionsRepeat) {
    // Seeding again at the start of each run restarts the generator, so both emitters get the same
    // draws. The two globals keep both alive for the comparison.
    const char* script =
        "randseed(7); e = Particles2d(16); e.pos = v2(100.0, 200.0); e.Emit(5); global n = e.NumParticles();";
    ASSERT_EQ(Run(std::string(script) + "global first = e;"), "");
    EXPECT_EQ(Global("n").m_int, 5);
    ASSERT_EQ(Run(std::string(script) + "global second = e;"), "");
    const auto* a = static_cast<Particles2d*>(Global("first").GetUserObject()->m_user);
    const auto* b = static_cast<Particles2d*>(Global("second").GetUserObject()->m_user);
    // Were both globals the same object, the comparisons below would pass without proving
    // anything.
    ASSERT_NE(a, b);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(a->m_particles[i].pos.x, b->m_particles[i].pos.x) << i;
        EXPECT_EQ(a->m_particles[i].vel.y, b->m_particles[i].vel.y) << i;
        EXPECT_EQ(a->m_particles[i].life, b->m_particles[i].life) << i;
    }
    // A second machine with the same seed replays the draws outside the emitter, so this fails if
    // Emit takes another draw before the position.
    gmMachine reference;
    gmSrand(&reference, 7);
    const float ry = static_cast<float>(gmRand(&reference)) / 32767.0f;
    const float rx = static_cast<float>(gmRand(&reference)) / 32767.0f;
    // A draw is scaled to 0..1 and then to an offset around the emitter: 0 gives 200 - 15 = 185
    // and 32767 gives 200 + 15 = 215.
    EXPECT_FLOAT_EQ(a->m_particles[0].pos.y, 200.0f + (ry - 0.5f) * 30.0f);
    EXPECT_FLOAT_EQ(a->m_particles[0].pos.x, 100.0f + (rx - 0.5f) * 30.0f);
}
