/*
 * Runs GUI code against a real GL window and turns what it draws into data that tests can query.
 * One global environment creates the window, renderer and texture cache, and each test gets its
 * own Input and Imgui. A test edits the simulated device state, then runs a frame: Frame feeds the
 * input, records the body's drawing in GL feedback mode and decodes it into a Scene of texts,
 * rectangles and lines, while DrawFrame rasterizes it so that ReadPixel can look at the result.
 * Scene coordinates are window pixels with y growing upwards, so a rectangle's top is its larger
 * y.
 */
#include "gui_env.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "core/error_box.h"
#include "platform/window.h"
#include "render/renderer.h"
#include "render/texture_cache.h"

namespace gui_test {

namespace {

class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // No modal box may ever wait for a person here.
        velm::SetErrorBoxSink([](const std::string&, const std::string&) {});
        velm::CreateWindow();
        ASSERT_NE(velm::g_window->m_screen, nullptr) << "no GL window (is DISPLAY set?)";
        velm::CreateRenderer();
        velm::CreateTextureCache();
    }
    // Textures live in the window's GL context, so the cache goes first.
    void TearDown() override {
        velm::DestroyTextureCache();
        velm::DestroyWindow();
    }
};

// The initializer registers the environment during static initialization, before the tests run.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

struct FbVertex {
    float x, y;
    Rgba c;
    float s, t;
};

// Rounds to nearest, so a coordinate that arrives as 9.999 becomes 10 where a plain cast would
// give 9.
int Round(float v) {
    return static_cast<int>(std::lround(v));
}

// Two triangles covering an axis-aligned rectangle: its corners, else false.
bool AsRectangle(const std::vector<FbVertex>& a, const std::vector<FbVertex>& b, float* x0, float* x1, float* y0,
                 float* y1) {
    std::vector<float> xs, ys;
    for (const auto* tri : {&a, &b})
        for (const FbVertex& v : *tri) xs.push_back(v.x), ys.push_back(v.y);
    // Sorting puts near-equal values side by side, so unique can merge those less than 0.01 apart.
    // A rectangle leaves exactly two values per axis.
    auto distinct = [](std::vector<float> v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(), [](float p, float q) { return std::fabs(p - q) < 0.01f; }), v.end());
        return v;
    };
    const std::vector<float> dx = distinct(xs), dy = distinct(ys);
    if (dx.size() != 2 || dy.size() != 2) return false;
    // Every corner must appear, or the pair is two pieces of something else.
    for (float x : dx)
        for (float y : dy) {
            // Two copies of the triangle (0,0) (1,0) (0,1) also have two x and two y values, but
            // lack the corner (1,1) and are refused here.
            bool found = false;
            for (const auto* tri : {&a, &b})
                for (const FbVertex& v : *tri) found |= std::fabs(v.x - x) < 0.01f && std::fabs(v.y - y) < 0.01f;
            if (!found) return false;
        }
    *x0 = dx[0], *x1 = dx[1], *y0 = dy[0], *y1 = dy[1];
    return true;
}

// The GUI font's glyph steps (a 96 x 208 sheet of 6 x 13 cells).
constexpr float kUStep = 6.0f / 96.0f;
constexpr float kVStep = 13.0f / 208.0f;

}  // namespace

int WindowWidth() {
    return velm::g_window->m_width;
}
int WindowHeight() {
    return velm::g_window->m_height;
}

// Only r, g and b are taken from c; the alpha to expect is passed separately. The tolerance lets a
// channel be off by one 8-bit step (1/255) but not by two.
bool SameColour(const Rgba& a, velm::GuiColor c, float alpha) {
    const float e = 1.5f / 255.0f;
    return std::fabs(a.r - c.r) < e && std::fabs(a.g - c.g) < e && std::fabs(a.b - c.b) < e &&
           std::fabs(a.a - alpha) < e;
}

// Matches a whole run, not a part of one, and returns the first in draw order. The pointer refers
// into this Scene's vector, so the Scene must outlive it.
const Text* Scene::FindText(const std::string& s) const {
    for (const Text& t : texts)
        if (t.s == s) return &t;
    return nullptr;
}

const Rect* Scene::FindRect(int x, int top, int w, int h) const {
    for (const Rect& r : rects)
        if (r.x == x && r.top == top && r.w == w && r.h == h) return &r;
    return nullptr;
}

std::vector<Rect> Scene::RectsOf(velm::GuiColor c, float alpha) const {
    std::vector<Rect> out;
    for (const Rect& r : rects)
        if (SameColour(r.c, c, alpha)) out.push_back(r);
    return out;
}

// The direction in which a line was drawn does not matter: both endpoint orders are tried.
bool Scene::HasLine(float x0, float y0, float x1, float y1) const {
    auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    for (const Line& l : lines) {
        if (near(l.x0, x0) && near(l.y0, y0) && near(l.x1, x1) && near(l.y1, y1)) return true;
        if (near(l.x0, x1) && near(l.y0, y1) && near(l.x1, x0) && near(l.y1, y0)) return true;
    }
    return false;
}

// Each edge needs a line of the right colour, in either direction; other lines are ignored. For x
// 10, top 50, w 20, h 8 the edges run between x 10 and 30 and y 42 and 50.
bool Scene::HasOutline(int x, int top, int w, int h, velm::GuiColor c, float alpha) const {
    const float l = float(x), r = float(x + w), t = float(top), b = float(top - h);
    const float edges[4][4] = {{r, b, l, b}, {l, b, l, t}, {l, t, r, t}, {r, t, r, b}};
    for (const auto& e : edges) {
        bool found = false;
        for (const Line& ln : lines) {
            if (!SameColour(ln.c, c, alpha)) continue;
            auto near = [](float p, float q) { return std::fabs(p - q) < 0.01f; };
            if ((near(ln.x0, e[0]) && near(ln.y0, e[1]) && near(ln.x1, e[2]) && near(ln.y1, e[3])) ||
                (near(ln.x0, e[2]) && near(ln.y0, e[3]) && near(ln.x1, e[0]) && near(ln.y1, e[1])))
                found = true;
        }
        if (!found) return false;
    }
    return true;
}

std::string Scene::Describe() const {
    std::ostringstream o;
    for (const Text& t : texts) o << "[" << t.s << "]@(" << t.x << "," << t.top << ") ";
    return o.str();
}

// In feedback mode GL writes transformed primitives to the buffer and leaves the framebuffer
// untouched. Switching back to GL_RENDER returns the number of floats written, or a negative value
// on overflow; then the decoding loop does not run and the Scene comes back empty.
Scene Capture(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 21);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer overflow";

    // Advances i past the vertex, so successive calls walk through the buffer.
    auto vertex = [&](GLint& i) {
        const float* f = &buffer[static_cast<size_t>(i)];
        i += 11;  // x y z, r g b a, s t r q
        return FbVertex{f[0], f[1], {f[3], f[4], f[5], f[6]}, f[7], f[8]};
    };
    Scene scene;
    std::vector<std::vector<FbVertex>> tris;
    // Pairs neighbouring triangles into rectangles. When a pair does not fit, only the first
    // triangle is counted as loose and the second is tried with its successor, so one stray
    // triangle does not upset the pairs after it.
    auto flushTriangles = [&] {
        size_t i = 0;
        while (i < tris.size()) {
            float x0, x1, y0, y1;
            if (i + 1 < tris.size() && AsRectangle(tris[i], tris[i + 1], &x0, &x1, &y0, &y1)) {
                const FbVertex& v = tris[i][0];
                float smin = 1e9f, smax = -1e9f, tmin = 1e9f;
                for (const auto* tri : {&tris[i], &tris[i + 1]})
                    for (const FbVertex& u : *tri)
                        smin = std::min(smin, u.s), smax = std::max(smax, u.s), tmin = std::min(tmin, u.t);
                const int w = Round(x1 - x0), h = Round(y1 - y0);
                // Varying s tells a textured glyph from a plain 6 x 13 rectangle.
                if (smax - smin > 1e-4f && w == 6 && h == 13) {
                    // A glyph: its cell on the sheet names the character.
                    const int col = Round(smin / kUStep), row = Round(tmin / kVStep);
                    const char ch = static_cast<char>(row * 16 + col);
                    Text* last = scene.texts.empty() ? nullptr : &scene.texts.back();
                    // A glyph joins the last run if it has the same top and alpha and starts where
                    // the run ends: a run at x 10 with two characters takes one at x 22. The run
                    // keeps its first glyph's colour.
                    if (last && last->top == Round(y1) && last->x + 6 * int(last->s.size()) == Round(x0) &&
                        std::fabs(last->c.a - v.c.a) < 0.01f)
                        last->s += ch;
                    else
                        scene.texts.push_back({Round(x0), Round(y1), std::string(1, ch), v.c});
                } else {
                    scene.rects.push_back({Round(x0), Round(y1), w, h, v.c});
                }
                i += 2;
            } else {
                ++scene.triangles;
                ++i;
            }
        }
        tris.clear();
    };
    for (GLint i = 0; i < n;) {
        const GLenum token = static_cast<GLenum>(buffer[static_cast<size_t>(i++)]);
        switch (token) {
        // These carry one vertex, which must be read past to reach the next token.
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN: vertex(i); break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN: {
            // Keeps triangles drawn before the line from pairing with ones drawn after it.
            flushTriangles();
            const FbVertex a = vertex(i), b = vertex(i);
            scene.lines.push_back({a.x, a.y, b.x, b.y, a.c});
            break;
        }
        case GL_POLYGON_TOKEN: {
            const int count = static_cast<int>(buffer[static_cast<size_t>(i++)]);
            std::vector<FbVertex> poly;
            for (int k = 0; k < count; ++k) poly.push_back(vertex(i));
            tris.push_back(poly);
            break;
        }
        case GL_PASS_THROUGH_TOKEN: ++i; break;
        // The length of an unknown record is not known either, so decoding cannot resume after it.
        default: ADD_FAILURE() << "unknown feedback token " << token; return scene;
        }
    }
    flushTriangles();
    return scene;
}

Pixel ReadPixel(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// ------------------------------------------------------------------- fixture

void GuiTest::SetUp() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, WindowWidth(), WindowHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    m_devices = velm::InputFrame();
    m_devices.windowHeight = WindowHeight();
    m_devices.frequency = 1000000;
    // Far from every window the tests open.
    MoveTo(WindowWidth() - 1, 1);
    // The callback copies m_devices as it stands when called, so tests change the devices by
    // editing that field.
    m_input = std::make_unique<velm::Input>([this](velm::InputFrame& f) { f = m_devices; });
    velm::g_input = m_input.get();
    velm::CreateImgui();
    // Imgui's clock reads m_time, which UpdateInput does not advance; only the input counter moves
    // with each frame.
    velm::g_imgui->SetClock([this] { return m_time; });
}

void GuiTest::TearDown() {
    // A failed assertion may leave a window open.
    if (velm::g_imgui->m_currentWindow) velm::g_imgui->End();
    velm::DestroyImgui();
    // Cleared before the Input is freed, so the global never points to a dead object.
    velm::g_input = nullptr;
    m_input.reset();
}

// Takes y upwards as in a Scene, while the device state counts from the top: with a height of 600,
// y 1 is stored as 599.
void GuiTest::MoveTo(int x, int y) {
    m_devices.y = WindowHeight() - y, m_devices.x = x;
}
void GuiTest::Press() {
    m_devices.mouseButtons |= 1;
}
void GuiTest::Release() {
    m_devices.mouseButtons &= static_cast<uint8_t>(~1u);
}

// The key stays down across frames until it is set up again. An unknown name fails the test and
// returns before the iterator is used.
void GuiTest::SetKey(const char* name, bool down) {
    auto it = m_input->m_keyNames.find(name);
    ASSERT_NE(it, m_input->m_keyNames.end()) << name;
    m_devices.keys[it->second] = down ? 1 : 0;
}

// Moves the counter by one frame's worth of ticks; 0.5 seconds at this frequency adds 500000. The
// typed character and wheel flags are written after Update so that its results cannot replace
// them, and are then cleared, so each lasts one frame.
void GuiTest::UpdateInput() {
    m_devices.counter += static_cast<int64_t>(m_frameSeconds * static_cast<double>(m_devices.frequency));
    m_input->Update();
    m_input->m_typedChar = m_typed;
    m_input->m_wheelUp = m_wheelUp;
    m_input->m_wheelDown = m_wheelDown;
    m_typed = 0;
    m_wheelUp = m_wheelDown = false;
}

// EndFrame runs after the capture, so the Scene holds only what the body drew.
Scene GuiTest::Frame(const std::function<void(velm::Imgui&)>& body) {
    UpdateInput();
    Scene s = Capture([&] { body(gui()); });
    gui().EndFrame();
    return s;
}

// Use this rather than Frame before ReadPixel, since a captured frame leaves no pixels. glFinish
// waits until the drawing is complete.
void GuiTest::DrawFrame(const std::function<void(velm::Imgui&)>& body) {
    UpdateInput();
    glClear(GL_COLOR_BUFFER_BIT);
    body(gui());
    glFinish();
    gui().EndFrame();
}

// Returns null for an unknown name; find, unlike operator[], adds no entry to the map.
velm::GuiWindow* GuiTest::Window(const std::string& name) {
    auto it = gui().m_windows.find(name);
    return it == gui().m_windows.end() ? nullptr : it->second.Get();
}

}  // namespace gui_test
