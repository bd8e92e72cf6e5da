// The ripple simulation on a real GL context: the half-float states and
// their sizes, the touch stamp and its bounds, the ping-pong of the three
// states through the Fbo, the spreading of a disturbance step by step
// against the two-buffer wave equation worked out here, the state a step
// leaves behind, and the script type's arguments and results.
#include "game/water_ripples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arg_case.h"
#include "game/water_ripples_bind.h"
#include "render/gl_env.h"
#include "render/renderer.h"
#include "render/texture_bind.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;

namespace {

// The equation of game/shoal/shader/waterRipples.fp: half the four
// neighbours of the newest state, less the state before it, damped.
constexpr float kDamping = 0.985f;

// IEEE half precision, as a render target keeps a float: rounded to nearest
// even, or (as some drivers do) toward zero.
float RoundToHalf(float f, bool nearest = true) {
    uint32_t x;
    std::memcpy(&x, &f, 4);
    const uint32_t sign = x & 0x80000000u;
    const uint32_t abs = x & 0x7FFFFFFFu;
    float a;
    std::memcpy(&a, &abs, 4);
    float out;
    if (abs < 0x38800000u) {  // below the smallest normal half: steps of 2^-24
        out = (nearest ? std::nearbyint(a * 16777216.0f) : std::trunc(a * 16777216.0f)) / 16777216.0f;
    } else {
        const uint32_t rem = abs & 0x1FFFu;
        uint32_t kept = abs & ~0x1FFFu;
        if (nearest && (rem > 0x1000u || (rem == 0x1000u && (kept & 0x2000u)))) kept += 0x2000u;
        std::memcpy(&out, &kept, 4);
    }
    uint32_t bits;
    std::memcpy(&bits, &out, 4);
    bits |= sign;
    std::memcpy(&out, &bits, 4);
    return out;
}

// A window of the field around a touch, stepped on the CPU; outside it the
// field stays 0 for as many steps as the margin is wide.
struct ReferenceField {
    int x0, y0, w, h;
    bool nearest;
    std::vector<float> newest, before;
    ReferenceField(int x0_, int y0_, int w_, int h_, bool nearest_)
        : x0(x0_), y0(y0_), w(w_), h(h_), nearest(nearest_), newest(size_t(w_ * h_), 0.0f),
          before(size_t(w_ * h_), 0.0f) {}
    float At(const std::vector<float>& f, int x, int y) const {
        x -= x0;
        y -= y0;
        return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : f[size_t(y * w + x)];
    }
    void Stamp(int left, int bottom, int bw, int bh) {
        for (int y = bottom; y < bottom + bh; ++y)
            for (int x = left; x < left + bw; ++x) newest[size_t((y - y0) * w + (x - x0))] = 1.0f;
    }
    void Step() {
        std::vector<float> next(newest.size());
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const float sum = (At(newest, x - 1, y) + At(newest, x + 1, y)) + (At(newest, x, y - 1) + At(newest, x, y + 1));
                next[size_t((y - y0) * w + (x - x0))] = RoundToHalf((sum * 0.5f - At(before, x, y)) * kDamping, nearest);
            }
        before = newest;
        newest = next;
    }
};

// Level 0 of a state texture as floats, row 0 at the bottom.
std::vector<float> ReadState(const Texture& t) {
    std::vector<float> out(static_cast<size_t>(t.m_width) * static_cast<size_t>(t.m_height));
    glBindTexture(GL_TEXTURE_2D, t.m_glId);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_FLOAT, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

class WaterRipplesTest : public ::testing::Test {
protected:
    void SetUp() override { velm_test::ResetState(); }
    void TearDown() override { velm_test::ResetState(); }
    static float At(const std::vector<float>& f, const Texture& t, int x, int y) {
        return f[static_cast<size_t>(y) * static_cast<size_t>(t.m_width) + static_cast<size_t>(x)];
    }
};

TEST_F(WaterRipplesTest, StatesAreFlatHalfFloatFieldsOfTheWindowScaled) {
    const int width = velm_test::WindowWidth(), height = velm_test::WindowHeight();
    const struct {
        float scale;
        int height;
    } kCases[] = {{1.0f, height}, {0.5f, height / 2}, {0.501f, static_cast<int>(0.501f * static_cast<float>(height))}};
    for (const auto& c : kCases) {
        StrongHandle<WaterRipples> r(new WaterRipples(c.scale));
        ASSERT_TRUE(r->m_supported) << "this driver should run the simulation";
        EXPECT_EQ(r->m_scale, c.scale);
        EXPECT_EQ(r->m_current, 0);
        for (const StrongHandle<Texture>& t : r->m_states) {
            ASSERT_EQ(t->m_width, width) << c.scale;
            ASSERT_EQ(t->m_height, c.height) << c.scale;
            glBindTexture(GL_TEXTURE_2D, t->m_glId);
            GLint format = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
            glBindTexture(GL_TEXTURE_2D, 0);
            EXPECT_EQ(format, GL_ALPHA16F_ARB);
            const std::vector<float> f = ReadState(*t);
            size_t nonZero = 0;
            for (float v : f) nonZero += v != 0.0f;
            EXPECT_EQ(nonZero, 0u);
        }
        EXPECT_EQ(r->m_fbo->m_colorTex.Get(), r->m_states[2].Get());
        EXPECT_GE(r->m_prevTexLocation, 0);
        EXPECT_GE(r->m_currTexLocation, 0);
        EXPECT_GE(r->m_miscLocation, 0);
        // Three states of one half float a texel, the depth buffer at four bytes.
        const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(c.height);
        EXPECT_EQ(r->NativeBytes(), texels * 3 * 2 + texels * 4);
        // A state someone else holds is theirs to count.
        StrongHandle<Texture> held(r->CurrentTex());
        EXPECT_EQ(r->NativeBytes(), texels * 2 * 2 + texels * 4);
    }
    EXPECT_EQ(height / 2, static_cast<int>(0.5f * static_cast<float>(height)));
    EXPECT_EQ(static_cast<int>(0.501f * static_cast<float>(height)), 360);  // 360.72 truncated (720 high)
}

TEST_F(WaterRipplesTest, TouchStampsABlockTwiceAsWideAsHighInsideOnly) {
    StrongHandle<WaterRipples> r(new WaterRipples(0.5f));
    const int width = r->m_states[0]->m_width, height = r->m_states[0]->m_height;
    // Each case on a fresh field: where the block lands, or none.
    const struct {
        Vec2 position;
        float size;
        bool written;
        int left, bottom, w, h;
    } kCases[] = {
        {{400.0f, 150.0f}, 10.0f, true, 390, 145, 20, 10},
        {{400.9f, 150.9f}, 10.9f, true, 390, 145, 21, 10},  // truncated: w = 21, h = 10, halves 10 and 5
        {{5.0f, 5.0f}, 10.0f, false, 0, 0, 0, 0},           // left would be -5
        {{10.0f, 50.0f}, 10.0f, false, 0, 0, 0, 0},         // left 0: on the edge
        {{11.0f, 5.0f}, 10.0f, false, 0, 0, 0, 0},          // bottom 0
        {{11.0f, 6.0f}, 10.0f, true, 1, 1, 20, 10},         // just clear of both
        {{static_cast<float>(width) - 10.0f, 50.0f}, 10.0f, true, width - 20, 45, 20, 10},  // flush right
        {{static_cast<float>(width) - 9.0f, 50.0f}, 10.0f, false, 0, 0, 0, 0},
        {{50.0f, static_cast<float>(height) - 5.0f}, 10.0f, true, 40, height - 10, 20, 10},  // flush top
        {{50.0f, static_cast<float>(height) - 4.0f}, 10.0f, false, 0, 0, 0, 0},
        {{-3.5f, 50.0f}, 10.0f, false, 0, 0, 0, 0},
        {{100.0f, 100.0f}, 0.4f, false, 0, 0, 0, 0},  // nothing to stamp
        {{100.0f, 100.0f}, -4.0f, false, 0, 0, 0, 0},
        {{100.0f, 100.0f}, 1.0f, true, 99, 100, 2, 1},
        {{100.0f, 100.0f}, 1.5f, true, 99, 100, 3, 1},
    };
    std::vector<float> zeros(static_cast<size_t>(width + 2) * static_cast<size_t>(height), 0.0f);
    for (const auto& c : kCases) {
        Texture& target = *r->NewestTex();
        target.UpdateSubImage(std::vector<uint16_t>(zeros.size(), 0).data(), width, height, 0, 0);
        r->Touch(c.position, c.size);
        const std::vector<float> f = ReadState(target);
        size_t ones = 0, others = 0;
        for (float v : f) {
            ones += v == 1.0f;
            others += v != 1.0f && v != 0.0f;
        }
        EXPECT_EQ(others, 0u) << c.position.x << "," << c.position.y;
        if (!c.written) {
            EXPECT_EQ(ones, 0u) << c.position.x << "," << c.position.y;
            continue;
        }
        EXPECT_EQ(ones, static_cast<size_t>(c.w * c.h)) << c.position.x << "," << c.position.y;
        EXPECT_EQ(At(f, target, c.left, c.bottom), 1.0f) << c.position.x;
        EXPECT_EQ(At(f, target, c.left + c.w - 1, c.bottom + c.h - 1), 1.0f) << c.position.x;
        if (c.left > 0) {
            EXPECT_EQ(At(f, target, c.left - 1, c.bottom), 0.0f) << c.position.x;
        }
        if (c.bottom > 0) {
            EXPECT_EQ(At(f, target, c.left, c.bottom - 1), 0.0f) << c.position.x;
        }
    }
    // The other two states are untouched.
    for (Texture* t : {r->CurrentTex(), r->m_states[2].Get()}) {
        size_t nonZero = 0;
        for (float v : ReadState(*t)) nonZero += v != 0.0f;
        EXPECT_EQ(nonZero, 0u);
    }
}

TEST_F(WaterRipplesTest, DrawRotatesTheStatesThroughTheFbo) {
    StrongHandle<WaterRipples> r(new WaterRipples(0.5f));
    Texture* e0 = r->m_states[0].Get();
    Texture* e1 = r->m_states[1].Get();
    Texture* e2 = r->m_states[2].Get();
    EXPECT_EQ(r->CurrentTex(), e0);
    EXPECT_EQ(r->CurrentTex(), e0);  // asking again changes nothing

    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    r->Draw();
    // The step rendered into entry 2, which became entry 0, the newest input;
    // the old entry 0 is the next target.
    EXPECT_EQ(r->m_current, 1);
    EXPECT_EQ(r->m_states[0].Get(), e2);
    EXPECT_EQ(r->m_states[1].Get(), e1);
    EXPECT_EQ(r->m_states[2].Get(), e0);
    EXPECT_EQ(r->m_fbo->m_colorTex.Get(), e0);
    EXPECT_EQ(r->NewestTex(), e2);
    EXPECT_EQ(r->CurrentTex(), e1);  // GetTex's texture after a step: the other input

    r->Draw();
    EXPECT_EQ(r->m_current, 0);
    EXPECT_EQ(r->m_states[1].Get(), e0);
    EXPECT_EQ(r->m_states[2].Get(), e1);
    EXPECT_EQ(r->NewestTex(), e0);
    EXPECT_EQ(r->CurrentTex(), e2);

    // What a step leaves: no blending, no depth test, the window as the
    // target with its full viewport, no program, texturing off on unit 0.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, v);
    EXPECT_EQ(v[0], 0);
    glGetIntegerv(GL_CURRENT_PROGRAM, v);
    EXPECT_EQ(v[0], 0);
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], velm_test::WindowWidth());
    EXPECT_EQ(v[3], velm_test::WindowHeight());
    glGetIntegerv(GL_ACTIVE_TEXTURE, v);
    EXPECT_EQ(v[0], GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Scripts see the states linearly filtered, whatever the step read them with.
    for (const StrongHandle<Texture>& t : r->m_states) {
        glBindTexture(GL_TEXTURE_2D, t->m_glId);
        GLint filter[2] = {0, 0};
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter[0]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter[1]);
        EXPECT_EQ(filter[0], GL_LINEAR);
        EXPECT_EQ(filter[1], GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    // The program was given the texel size and the two units.
    GLfloat misc[4] = {0, 0, 0, 0};
    glGetUniformfv(r->m_program->m_glId, r->m_miscLocation, misc);
    EXPECT_FLOAT_EQ(misc[0], 1.0f / static_cast<float>(velm_test::WindowWidth()));
    EXPECT_FLOAT_EQ(misc[1], 1.0f / static_cast<float>(velm_test::WindowHeight() / 2));
    EXPECT_EQ(misc[2], 0.0f);
    EXPECT_EQ(misc[3], 0.0f);
    GLint unit = -1;
    glGetUniformiv(r->m_program->m_glId, r->m_prevTexLocation, &unit);
    EXPECT_EQ(unit, 0);
    glGetUniformiv(r->m_program->m_glId, r->m_currTexLocation, &unit);
    EXPECT_EQ(unit, 1);
}

TEST_F(WaterRipplesTest, ATouchSpreadsAsTheWaveEquationSays) {
    StrongHandle<WaterRipples> r(new WaterRipples(0.5f));
    // A 4 x 2 block over x 638..641, y 179..180: its centre is (639.5, 179.5).
    r->Touch({640.0f, 180.0f}, 2.0f);
    constexpr int kSteps = 12;
    // The field stepped here twice, once for each way a driver may round
    // into half floats; the card must follow one of them all the way.
    ReferenceField refs[2] = {{600, 140, 80, 80, true}, {600, 140, 80, 80, false}};
    float worst[2] = {0.0f, 0.0f};
    for (ReferenceField& ref : refs) ref.Stamp(638, 179, 4, 2);
    const ReferenceField& ref = refs[0];
    for (int n = 1; n <= kSteps; ++n) {
        r->Draw();
        const Texture& t = *r->NewestTex();
        const std::vector<float> f = ReadState(t);
        const std::vector<float> older = ReadState(*r->CurrentTex());
        for (int k = 0; k < 2; ++k) {
            refs[k].Step();
            for (int y = ref.y0; y < ref.y0 + ref.h; ++y)
                for (int x = ref.x0; x < ref.x0 + ref.w; ++x) {
                    worst[k] = std::max(worst[k], std::fabs(At(f, t, x, y) - refs[k].At(refs[k].newest, x, y)));
                    worst[k] = std::max(worst[k], std::fabs(At(older, t, x, y) - refs[k].At(refs[k].before, x, y)));
                }
        }

        // The front moves one texel a step: nothing beyond n texels (along the
        // grid) from the block, something at exactly n.
        auto distance = [](int x, int y) {
            const int dx = x < 638 ? 638 - x : (x > 641 ? x - 641 : 0);
            const int dy = y < 179 ? 179 - y : (y > 180 ? y - 180 : 0);
            return dx + dy;
        };
        size_t beyond = 0;
        float atFront = 0.0f;
        for (int y = ref.y0; y < ref.y0 + ref.h; ++y)
            for (int x = ref.x0; x < ref.x0 + ref.w; ++x) {
                const int d = distance(x, y);
                if (d > n) beyond += At(f, t, x, y) != 0.0f;
                if (d == n) atFront = std::max(atFront, std::fabs(At(f, t, x, y)));
            }
        EXPECT_EQ(beyond, 0u) << "step " << n;
        EXPECT_GT(atFront, 0.0f) << "step " << n;

        // Mirror symmetric about the block's centre lines.
        for (int dy = 0; dy < 14; ++dy)
            for (int dx = 0; dx < 14; ++dx) {
                const float v = At(f, t, 640 + dx, 180 + dy);
                ASSERT_NEAR(At(f, t, 639 - dx, 180 + dy), v, 1e-3f) << n << ": " << dx << "," << dy;
                ASSERT_NEAR(At(f, t, 640 + dx, 179 - dy), v, 1e-3f) << n << ": " << dx << "," << dy;
                ASSERT_NEAR(At(f, t, 639 - dx, 179 - dy), v, 1e-3f) << n << ": " << dx << "," << dy;
            }

        if (n == 1) {
            // By hand: an inner block texel has three block neighbours,
            // (3 x 0.5 - 0) x 0.985; an end texel two; a texel next to the
            // block one; one further out none.
            EXPECT_NEAR(At(f, t, 639, 179), 1.5f * kDamping, 1e-3f);
            EXPECT_NEAR(At(f, t, 638, 179), 1.0f * kDamping, 1e-3f);
            EXPECT_NEAR(At(f, t, 642, 179), 0.5f * kDamping, 1e-3f);
            EXPECT_NEAR(At(f, t, 639, 181), 0.5f * kDamping, 1e-3f);
            EXPECT_EQ(At(f, t, 643, 179), 0.0f);
            // The state before it is the touched one.
            EXPECT_EQ(At(older, t, 639, 179), 1.0f);
        }
        if (n == 2) {
            // The centre: half its neighbours in step 1 (1.5, 1.0 on the row,
            // 1.5 and 0.5 across) less the touch's 1.0.
            const float s1 = RoundToHalf(1.5f * kDamping), e1 = RoundToHalf(1.0f * kDamping),
                        o1 = RoundToHalf(0.5f * kDamping);
            EXPECT_NEAR(At(f, t, 639, 179), ((e1 + s1) + (o1 + s1)) * 0.5f * kDamping - kDamping, 2e-3f);
            // Two texels out on the row: half of step 1's neighbour there.
            EXPECT_NEAR(At(f, t, 643, 179), o1 * 0.5f * kDamping, 1e-3f);
        }
    }
    EXPECT_LT(std::min(worst[0], worst[1]), 1e-3f) << "to nearest: " << worst[0] << ", toward zero: " << worst[1];
}

TEST_F(WaterRipplesTest, TheFieldDiesDownAndStaysFinite) {
    StrongHandle<WaterRipples> r(new WaterRipples(0.5f));
    r->Touch({300.0f, 100.0f}, 6.0f);
    r->Touch({900.0f, 250.0f}, 3.0f);
    for (int n = 0; n < 300; ++n) r->Draw();
    float largest = 0.0f;
    for (float v : ReadState(*r->NewestTex())) {
        ASSERT_TRUE(std::isfinite(v));
        largest = std::max(largest, std::fabs(v));
    }
    EXPECT_LT(largest, 0.2f);  // 0.985^300 of any wave left
}

// ------------------------------------------------------------ script type

class WaterRipplesBind : public ::testing::Test {
protected:
    void SetUp() override {
        velm_test::ResetState();
        m = std::make_unique<gmMachine>();
        gmRegisterStandardLibraries(m.get());
        RegisterTextureType(m.get());
        RegisterWaterRipplesType(m.get());
    }
    void TearDown() override { m.reset(); }
    std::string Run(const std::string& text) {
        const std::string all = "global A = v2(400.0, 150.0);\n" + text;
        m->RunText(all.c_str());
        std::string log;
        for (const std::string& e : m->GetLog()) log += e;
        m->ClearLog();
        return log;
    }
    template <class T>
    T* User(const char* name) {
        const gmVariable v = m->GetGlobal(name);
        return v.m_type >= GM_USER ? static_cast<T*>(v.GetUserObject()->m_user) : nullptr;
    }
    std::unique_ptr<gmMachine> m;
};

const ArgCase kArgCases[] = {
    {"w = WaterRipples(0.5)", ""},
    {"w = WaterRipples(0.5, 1)", ""},
    {"w = WaterRipples()", "expecting 1 param(s)"},
    {"w = WaterRipples(1)", "expecting param 0 as float"},
    {"w = WaterRipples(A)", "expecting param 0 as float"},
    {"w = WaterRipples(0.5); w.Draw(); w.Draw(1)", ""},
    {"w = WaterRipples(0.5); w.Update(0.016)", ""},
    {"w = WaterRipples(0.5); w.Update()", "expecting 1 param(s)"},
    {"w = WaterRipples(0.5); w.Update(16)", "expecting param 0 as float"},
    {"w = WaterRipples(0.5); t = w.GetTex(); t = w.GetTex(7)", ""},
    {"w = WaterRipples(0.5); w.Touch(A, 10.0)", ""},
    {"w = WaterRipples(0.5); w.Touch(v2(5.0, 5.0), 10.0)", ""},
    {"w = WaterRipples(0.5); w.Touch(A)", "expecting 2 param(s)"},
    {"w = WaterRipples(0.5); w.Touch()", "expecting 2 param(s)"},
    {"w = WaterRipples(0.5); w.Touch(400.0, 10.0)", "expecting param 0 as vec2"},
    {"w = WaterRipples(0.5); w.Touch(v3(1.0, 2.0, 3.0), 10.0)", "expecting param 0 as vec2"},
    {"w = WaterRipples(0.5); w.Touch(A, 10)", "expecting param 1 as float"},
    {"w = WaterRipples(0.5); f = w.Touch; f(A, 10.0)", "-"},
};

TEST_F(WaterRipplesBind, ArgumentChecks) {
    for (const ArgCase& c : kArgCases) {
        SetUp();
        const std::string log = Run(std::string(c.call) + ";\nglobal g_done = 1;");
        ExpectArgCase(c, log, m->GetGlobal("g_done").m_type == GM_INT);
        TearDown();
    }
}

TEST_F(WaterRipplesBind, GetTexHandsOutTheStateBeforeTheNewest) {
    ASSERT_EQ(Run("global w = WaterRipples(0.5); global a = w.GetTex(); global b = w.GetTex();"
                  "w.Touch(A, 10.0); w.Draw(); global c = w.GetTex();"
                  "global size = c.Dimen();"),
              "");
    WaterRipples* r = User<WaterRipples>("w");
    ASSERT_NE(r, nullptr);
    Texture* a = User<Texture>("a");
    EXPECT_EQ(a, User<Texture>("b"));
    EXPECT_NE(a, User<Texture>("c"));
    EXPECT_EQ(User<Texture>("c"), r->CurrentTex());
    // Before the step the state GetTex gave was the one the step read as
    // "currTex"; the touch went to the other input, which is GetTex's now.
    EXPECT_EQ(User<Texture>("c"), r->m_states[1].Get());
    const std::vector<float> touched = ReadState(*User<Texture>("c"));
    EXPECT_EQ(touched[145u * static_cast<size_t>(r->CurrentTex()->m_width) + 390u], 1.0f);
    const gmVariable size = m->GetGlobal("size");
    EXPECT_EQ(size.m_float, static_cast<float>(velm_test::WindowWidth()));
    EXPECT_EQ(size.m_y, static_cast<float>(velm_test::WindowHeight() / 2));
}

}  // namespace
