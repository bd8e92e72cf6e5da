// Render targets: sizes, the viewport that follows the colour texture, the
// window coming back at End and after a texture swap, and a picture drawn
// into the target showing up when its texture is drawn to the screen.
#include "render/fbo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gl_env.h"
#include "render/fbo_bind.h"
#include "render/primitives.h"
#include "render/renderer.h"
#include "render/texture_bind.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;
using namespace velm_test;

namespace {

GLint Get(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

void ExpectViewport(int x, int y, int w, int h, const char* when) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], x) << when;
    EXPECT_EQ(vp[1], y) << when;
    EXPECT_EQ(vp[2], w) << when;
    EXPECT_EQ(vp[3], h) << when;
}

class FboTest : public ::testing::Test {
protected:
    void SetUp() override { ResetState(); }
    void TearDown() override { g_renderer->SetViewport(0, 0, WindowWidth(), WindowHeight()); }
};

}  // namespace

TEST_F(FboTest, BeginFollowsTheColourTextureAndEndReturnsToTheWindow) {
    StrongHandle<Fbo> fbo(new Fbo(256, 128));
    EXPECT_NE(fbo->m_fboId, 0u);
    EXPECT_NE(fbo->m_depthId, 0u);
    ASSERT_TRUE(fbo->m_colorTex);
    EXPECT_EQ(fbo->m_colorTex->m_width, 256);
    EXPECT_EQ(fbo->m_colorTex->m_refCount, 1);
    EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING_EXT), 0) << "construction leaves the window bound";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    fbo->Begin();
    EXPECT_TRUE(fbo->m_bound);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_FRAMEBUFFER_BINDING_EXT)), fbo->m_fboId);
    ExpectViewport(0, 0, 256, 128, "after Begin");
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    fbo->End();
    EXPECT_FALSE(fbo->m_bound);
    EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING_EXT), 0);
    ExpectViewport(0, 0, WindowWidth(), WindowHeight(), "after End");
    EXPECT_EQ(g_renderer->State().m_framebuffer, 0u);

    // A bigger texture swapped in: Begin follows it, the size stays.
    StrongHandle<Texture> big(Texture::CreateEmpty(512, 512, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
    StrongHandle<Texture> old = fbo->m_colorTex;
    fbo->Begin();
    fbo->SetColorTex(big.Get());
    EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING_EXT), 0) << "the window is the target again";
    EXPECT_FALSE(fbo->m_bound);
    ExpectViewport(0, 0, WindowWidth(), WindowHeight(), "after SetColorTex");
    EXPECT_EQ(big->m_refCount, 2);
    EXPECT_EQ(old->m_refCount, 1) << "the old texture was let go";
    fbo->Begin();
    ExpectViewport(0, 0, 512, 512, "Begin after the swap");
    fbo->End();
    EXPECT_EQ(fbo->m_width, 256);
    EXPECT_EQ(fbo->m_height, 128);
}

TEST_F(FboTest, APictureDrawnIntoTheTargetShowsThroughItsTexture) {
    StrongHandle<Fbo> fbo(new Fbo(64, 64));
    fbo->Begin();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1, 0, 0);
    DrawRect({0, 0}, {32, 64});  // left half red
    glColor3f(0, 0, 1);
    DrawRect({32, 0}, {32, 64});  // right half blue
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    fbo->End();

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    {
        ScreenSpace screen;
        glColor3f(1, 1, 1);
        fbo->m_colorTex->Bind(0);
        DrawRectTexCoords({10, 10}, {128, 128});
        fbo->m_colorTex->Unbind();
    }
    const Rgba left = ReadPixel(40, 70), right = ReadPixel(110, 70);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 50);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 50);
    EXPECT_EQ(ReadPixel(5, 5).r, 0) << "outside the quad";
}

// What scripts' collector is told a render target holds: its depth buffer,
// and its colour texture while no one else holds that (a holder of its own
// counts it then).
TEST_F(FboTest, NativeBytesCountTheDepthBufferAndAColourTextureHeldByNoOneElse) {
    const size_t plane = 256 * 128 * 4;
    StrongHandle<Fbo> fbo(new Fbo(256, 128));
    EXPECT_EQ(fbo->NativeBytes(), 2 * plane);
    {
        StrongHandle<Texture> shared(fbo->m_colorTex.Get());
        EXPECT_EQ(fbo->NativeBytes(), plane);
    }
    EXPECT_EQ(fbo->NativeBytes(), 2 * plane);
    StrongHandle<Texture> other(Texture::CreateEmpty(64, 64, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
    fbo->SetColorTex(other.Get());
    EXPECT_EQ(fbo->NativeBytes(), plane) << "the depth buffer keeps its size";
    other.Reset();
    EXPECT_EQ(fbo->NativeBytes(), plane + 64 * 64 * 4);
}

// Scripts that make render targets and textures and drop them: the machine
// counts each native object once, gives everything back when they are
// collected or the machine resets, and its collector finds heavy garbage
// although script memory stays far below its limits.
TEST_F(FboTest, ScriptsDroppingRenderTargetsGiveTheirBytesBack) {
    gmMachine m;
    m.GetGC().SetTorture(false);  // the pacing below is measured per frame
    gmRegisterStandardLibraries(&m);  // v2
    RegisterTextureType(&m);
    RegisterFboType(&m);
    auto run = [&m](const char* text) {
        m.RunText(text);
        std::string log;
        for (const std::string& e : m.GetLog()) log += e;
        m.ClearLog();
        return log;
    };
    const size_t plane = 256 * 256 * 4;
    ASSERT_EQ(run("global f = Fbo(256, 256); global a = f.GetTex(); global b = f.GetTex();"
                  "global t = Texture(v2(128, 128));"),
              "");
    m.FullCollect();  // the Fbo's share is measured again once its texture has other holders
    EXPECT_EQ(gmNativeMemory(&m), 2 * plane + 128 * 128 * 4) << "the shared colour texture counts once";
    ASSERT_EQ(run("global f = null; global t = null;"), "");
    m.FullCollect();
    EXPECT_EQ(gmNativeMemory(&m), plane) << "the colour texture lives on in a and b";
    ASSERT_EQ(run("global a = null; global b = null;"), "");
    m.FullCollect();
    EXPECT_EQ(gmNativeMemory(&m), 0u);
    ASSERT_EQ(run("global g = Fbo(64, 64);"), "");
    EXPECT_EQ(gmNativeMemory(&m), 2u * 64 * 64 * 4);
    m.Reset();
    EXPECT_EQ(gmNativeMemory(&m), 0u);

    // 150 frames, each making a 2.25 MB pair and dropping it, at the engine's
    // collector settings.
    gmRegisterStandardLibraries(&m);
    RegisterTextureType(&m);
    RegisterFboType(&m);
    m.GetGC().SetWorkPerIncrement(16000);
    m.GetGC().SetDestructPerIncrement(3000);
    m.GetGC().SetDesiredSoft(67108864);
    m.GetGC().SetDesiredHard(167772160);
    ASSERT_EQ(run("global frame = function() { f = Fbo(512, 512); t = Texture(v2(256, 256)); };"), "");
    gmFunctionObject* frame = m.GetGlobal("frame").GetFunctionObject();
    const size_t pair = 2 * 512 * 512 * 4 + 256 * 256 * 4;
    size_t peak = 0;
    for (int i = 0; i < 150; ++i) {
        m.RunFunction(frame, gmVariable::Null());
        m.CollectGarbage(false);
        peak = std::max(peak, gmNativeMemory(&m));
    }
    EXPECT_LT(m.GetMemoryUsage(), 67108864u);
    EXPECT_EQ(m.GetGC().GetFullCollections(), 0);
    EXPECT_GT(m.GetGC().GetNativeCycles(), 0);
    EXPECT_LE(peak, gmGarbageCollector::kNativeFloor + 16 * pair) << "of " << 150 * pair << " made";
}

namespace {

TEST(FboSizes, ImpossibleSizeClaimsNothing) {
    testing::internal::CaptureStdout();
    velm::StrongHandle<velm::Fbo> fbo(new velm::Fbo(100000, 100000));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Texture: cannot create a 100000x100000 texture"), std::string::npos) << said;
    EXPECT_EQ(fbo->m_width, 0);
    EXPECT_EQ(fbo->m_height, 0);
    EXPECT_EQ(fbo->m_colorTex->m_width, 0);
    EXPECT_EQ(fbo->NativeBytes(), 0u);
}

}  // namespace
