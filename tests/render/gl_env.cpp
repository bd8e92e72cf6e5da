/*
 * Brings up one window with its GL context before the first test, and lets tests see what a draw
 * call did, as feedback primitives or as back-buffer pixels. A test starts from ResetState, may
 * hold a ScreenSpace so that drawing units equal window pixels, then draws inside Capture or draws
 * for real and calls ReadPixel. The GL helpers share the one current context, so they must not run
 * before the environment is set up, for instance from a static initialiser. The matrix helpers use
 * GL's column-major layout, so a composed matrix can be compared with one read back.
 */
#include "gl_env.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "core/error_box.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/renderer.h"
#include "render/texture_cache.h"

namespace velm_test {

namespace {

class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // No modal box may ever wait for a person here.
        velm::SetErrorBoxSink([](const std::string&, const std::string&) {});
        // There is no GL context before this call, so the window precedes the renderer and the
        // cache.
        velm::CreateWindow();
        ASSERT_NE(velm::g_window->m_screen, nullptr) << "no GL window (is DISPLAY set?)";
        velm::CreateRenderer();
        velm::CreateTextureCache();
    }
    void TearDown() override {
        // The cache goes while the context its textures live in still exists.
        velm::DestroyTextureCache();
        velm::DestroyWindow();
    }
};

// Registered during static initialisation, before the tests run. GoogleTest owns and deletes the
// object.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

}  // namespace

int WindowWidth() { return velm::g_window->m_width; }
int WindowHeight() { return velm::g_window->m_height; }

std::vector<FbPrimitive> Capture(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 20);
    // GL requires the buffer to be set before feedback mode is entered. A triangle takes 2 + 3 *
    // 11 = 35 floats, so about 29,900 fit.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative value on overflow,
    // in which case the loop below does not run.
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<FbPrimitive> out;
    EXPECT_GE(n, 0) << "feedback buffer overflow";
    auto vertex = [&](GLint& i) {
        const float* f = &buffer[static_cast<size_t>(i)];
        i += 11;  // x y z, r g b a, s t r q
        return FbVertex{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
    };
    for (GLint i = 0; i < n;) {
        const GLenum token = static_cast<GLenum>(buffer[static_cast<size_t>(i++)]);
        FbPrimitive p{token, {}};
        switch (token) {
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            p.v.push_back(vertex(i));
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            // GL marks a segment that restarts the stipple with a token of its own; merging the
            // two lets callers count lines by one kind.
            p.kind = GL_LINE_TOKEN;
            p.v.push_back(vertex(i));
            p.v.push_back(vertex(i));
            break;
        case GL_POLYGON_TOKEN: {
            const int count = static_cast<int>(buffer[static_cast<size_t>(i++)]);
            for (int k = 0; k < count; ++k) p.v.push_back(vertex(i));
            break;
        }
        case GL_PASS_THROUGH_TOKEN:
            ++i;
            continue;
        default:
            ADD_FAILURE() << "unknown feedback token " << token;
            // The length of an unknown record is unknown too, so nothing after it can be read.
            return out;
        }
        out.push_back(p);
    }
    return out;
}

int CountOf(const std::vector<FbPrimitive>& prims, GLenum kind) {
    int n = 0;
    for (const auto& p : prims) n += p.kind == kind;
    return n;
}

void ResetState() {
    // GL can hold several error flags and returns one per call.
    while (glGetError() != GL_NO_ERROR) {
    }
    glViewport(0, 0, WindowWidth(), WindowHeight());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(0);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

ScreenSpace::ScreenSpace() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, WindowWidth(), 0, WindowHeight(), -150, 150);
    glMatrixMode(GL_MODELVIEW);
}

ScreenSpace::~ScreenSpace() {
    // The scope may have left another matrix mode current, and the pop must hit the projection
    // stack.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

Rgba ReadPixel(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

Mat4 GetMatrix(GLenum which) {
    Mat4 m{};
    glGetFloatv(which, m.m);
    return m;
}

Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            // Element (row, col) sits at col * 4 + row. The product a * b applies b first to a
            // column vector.
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[col * 4 + k];
            r.m[col * 4 + row] = s;
        }
    return r;
}

Mat4 Identity() {
    Mat4 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
    return m;
}

}  // namespace velm_test
