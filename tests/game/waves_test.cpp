// The sea surface: its sheet, triangle list, wave vectors and spectrum
// (worked out here from the wave rules and the generator's own sequence),
// heights and normals after updates against a direct evaluation, the upload,
// drawing on a real GL context, and the script type's arguments.
#include "game/waves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "arg_case.h"
#include "game/scenery_random.h"
#include "game/waves_bind.h"
#include "render/gl_env.h"
#include "scenery_test_util.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;
using scenery_test::ReferenceRandom;

namespace {

// The fixture, the reference and the script test all start from this one seed, so their random
// sequences can be compared draw by draw. Changing it means checking that no first draw of a pair
// is 0, which the reference constructor reports.
constexpr uint32_t kSeed = 4242;

// k_j as the wave rules give it: steps of 2 x 3.14159 / 16 around index 8.
Vec2 WaveVector(int j) {
    // Row q sets the second component and column i the first. For example j = 136 gives q = 8, i =
    // 8 and k = (0, 0), while j = 0 gives -8 x 2 x 3.14159 / 16 = -3.14159 in both. The spectrum
    // test compares with EXPECT_EQ, so reordering these float factors could change the last bit
    // and fail it.
    const int q = j / 16, i = j % 16;
    return {static_cast<float>(i - 8) * 2.0f * 3.14159f / 16.0f, static_cast<float>(q - 8) * 2.0f * 3.14159f / 16.0f};
}

// The spectrum and amplitudes in double precision, from the generator seeded
// with kSeed: two draws per component, a Box-Muller pair scaled by sqrt(P/2).
struct ReferenceWaves {
    // Real and imaginary parts of h0, indexed by j as in WaveVector.
    double h0re[256], h0im[256];
    ReferenceWaves() {
        ReferenceRandom random(kSeed);
        for (int j = 0; j < 256; ++j) {
            const Vec2 k = WaveVector(j);
            const double len = std::sqrt(double(k.x) * k.x + double(k.y) * k.y);
            double p = 0.0;
            // At j = 136 the length is 0 and the formula would divide by it, so p stays 0 there.
            if (len >= 0.00001) {
                const double kl = len * 3.4722223;
                p = 0.001 * std::exp(-1.0 / (kl * kl)) * (k.x * k.x / (len * len)) / std::pow(len, 4.0);
            }
            // Both draws are taken even when p is 0, because skipping them would shift the
            // sequence for every later component.
            const int n1 = random.Next(), n2 = random.Next();
            // A first draw of 0 would put log(0) into the radius below. The second draw only sets
            // an angle, so it may be 0.
            EXPECT_NE(n1, 0) << "pick a seed whose draws avoid 0";
            const double u1 = n1 / 32767.0, u2 = n2 / 32767.0;
            const double r = std::sqrt(-2.0 * std::log(u1)), theta = u2 * 6.28318, a = std::sqrt(p * 0.5);
            h0re[j] = a * r * std::cos(theta);
            h0im[j] = a * r * std::sin(theta);
        }
    }
    // Re of the sum over components of (z - conj z) e^{ik.x}, z = h0 e^{iwt}.
    double Height(int e, double time) const {
        // Vertex e lies at column e % 16 and row e / 16, both shifted by 8: e = 17 is at (-7, -7).
        const double x = e % 16 - 8, z = e / 16 - 8;
        double y = 0.0;
        for (int j = 0; j < 256; ++j) {
            const Vec2 k = WaveVector(j);
            const double wt = std::sqrt(double(k.x) * k.x + double(k.y) * k.y) * 1.8 * time;
            // z - conj z is 2i times the imaginary part of z, and Im(h0 e^{iwt}) is re sin(wt) +
            // im cos(wt). Multiplying that imaginary number by e^{ik.x} leaves -im sin(k.x) as the
            // real part, hence the subtraction below.
            const double im = 2.0 * (h0re[j] * std::sin(wt) + h0im[j] * std::cos(wt));
            y -= im * std::sin(k.x * x + k.y * z);
        }
        return y;
    }
};

// Built on the first call and shared by the later ones, so a failed draw check in the constructor
// shows up in whichever test asks first.
const ReferenceWaves& Reference() {
    static const ReferenceWaves r;
    return r;
}

Vec3 Minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The order of the arguments decides the sign: edges (1, 0, 0) and (1, 0, 1) of a flat sheet give
// (0, -1, 0). Parallel edges would divide by zero, but the sheet's fixed x and z spacing keeps y
// of each face's cross product at -1 before scaling.
Vec3 UnitCross(Vec3 a, Vec3 b) {
    const Vec3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    return {c.x / len, c.y / len, c.z / len};
}

// Reads back what the GL buffer holds, to compare with the CPU copy. It relies on the buffer being
// tightly packed Waves::Vertex records, which the stride check of 24 bytes covers.
std::vector<Waves::Vertex> ReadVertices(const Vbo& vbo) {
    std::vector<Waves::Vertex> out(static_cast<size_t>(vbo.m_vertexCount));
    glBindBuffer(GL_ARRAY_BUFFER, vbo.m_glId);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(out.size() * sizeof(Waves::Vertex)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

// Gives each test a freshly seeded machine and one sea built from its generator, not yet updated.
class WavesTest : public ::testing::Test {
protected:
    void SetUp() override {
        velm_test::ResetState();
        machine = std::make_unique<gmMachine>();
        // Seeding has to come before the construction, which draws the 512 numbers of the
        // spectrum.
        gmSrand(machine.get(), kSeed);
        waves = new Waves(SceneryRandom(machine.get()));
    }
    void TearDown() override {
        // The sea is released before the machine whose generator it was built from.
        waves.Reset();
        machine.reset();
    }
    // Reads the CPU copy as it stands now, so the result changes after each Update.
    Vec3 Position(int e) const { return waves->m_vertices[static_cast<size_t>(e)].position; }
    Vec3 Normal(int e) const { return waves->m_vertices[static_cast<size_t>(e)].normal; }

    std::unique_ptr<gmMachine> machine;
    StrongHandle<Waves> waves;
};

TEST_F(WavesTest, BuildsAFlatSheetAndItsTriangles) {
    EXPECT_EQ(waves->m_time, 0.0f);
    ASSERT_EQ(waves->m_vertices.size(), 256u);
    const std::vector<Waves::Vertex> gl = ReadVertices(*waves->m_vbo);
    ASSERT_EQ(gl.size(), 256u);
    EXPECT_EQ(waves->m_vbo->m_stride, 24);
    EXPECT_EQ(waves->m_vbo->m_usage, static_cast<uint32_t>(GL_STATIC_DRAW));
    for (int e = 0; e < 256; ++e) {
        const float x = static_cast<float>(e % 16 - 8), z = static_cast<float>(e / 16 - 8);
        // The CPU copy and the buffer contents must both hold the flat sheet. The starting normal
        // is +1 in y, unlike the sums after an update, which point down and are not of unit
        // length.
        for (const Waves::Vertex& v : {waves->m_vertices[static_cast<size_t>(e)], gl[static_cast<size_t>(e)]}) {
            ASSERT_EQ(v.position.x, x) << e;
            ASSERT_EQ(v.position.y, 0.0f) << e;
            ASSERT_EQ(v.position.z, z) << e;
            ASSERT_EQ(v.normal.x, 0.0f) << e;
            ASSERT_EQ(v.normal.y, 1.0f) << e;
            ASSERT_EQ(v.normal.z, 0.0f) << e;
        }
    }
    const auto& attribs = waves->m_vbo->m_layout->m_attribs;
    ASSERT_EQ(attribs.size(), 2u);
    EXPECT_EQ(attribs[0].kind, VertexAttrib::kPosition);
    EXPECT_EQ(attribs[0].components, 3);
    EXPECT_EQ(attribs[0].offset, 0);
    EXPECT_EQ(attribs[1].kind, VertexAttrib::kNormal);
    EXPECT_EQ(attribs[1].offset, 12);

    // 15 x 15 quads between 16 x 16 vertices, with two triangles of three indices each: 225 x 6 =
    // 1350.
    ASSERT_EQ(waves->m_triangleIndices->m_count, 1350);
    std::vector<uint32_t> indices(1350);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, waves->m_triangleIndices->m_glId);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 1350 * 4, indices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Quad n (row outer, column inner) has its top-left vertex b = row x 16 + column.
    const struct {
        int quad;
        uint32_t b;
    } kQuads[] = {{0, 0}, {1, 1}, {14, 14}, {15, 16}, {112, 119}, {224, 238}};
    // A row has 15 quads but 16 vertices, so quad and vertex numbers drift apart by one per row:
    // quad 15 opens row 1 at vertex 16, and quad 112 (row 7, column 7) starts at 7 x 16 + 7 = 119.
    for (const auto& q : kQuads) {
        const uint32_t* t = &indices[static_cast<size_t>(q.quad) * 6];
        // The two triangles share the diagonal from b to b + 17. The normals test walks the same
        // split, so the two have to change together.
        const uint32_t want[6] = {q.b, q.b + 1, q.b + 17, q.b, q.b + 17, q.b + 16};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(t[k], want[k]) << "quad " << q.quad << " index " << k;
    }
}

TEST_F(WavesTest, SpectrumFromTheWindAndTheSharedGenerator) {
    const ReferenceWaves& r = Reference();
    // The picks include both ends, the silent column (8 and 136, the latter with k = 0) and the
    // neighbours of each.
    for (int j : {0, 7, 8, 9, 17, 100, 135, 136, 137, 200, 255}) {
        const Vec2 k = waves->m_waveVectors[static_cast<size_t>(j)];
        EXPECT_EQ(k.x, WaveVector(j).x) << j;
        EXPECT_EQ(k.y, WaveVector(j).y) << j;
        // The tolerance follows the size of the component, since amplitudes differ widely with
        // |k|. The added 1e-9 keeps it above zero for silent components.
        const double scale = std::fabs(r.h0re[j]) + std::fabs(r.h0im[j]);
        EXPECT_NEAR(waves->m_h0[static_cast<size_t>(j)].re, r.h0re[j], 1e-5 * scale + 1e-9) << j;
        EXPECT_NEAR(waves->m_h0[static_cast<size_t>(j)].im, r.h0im[j], 1e-5 * scale + 1e-9) << j;
    }
    EXPECT_FLOAT_EQ(waves->m_waveVectors[0].x, -3.14159f);
    EXPECT_FLOAT_EQ(waves->m_waveVectors[255].y, 7.0f * 2.0f * 3.14159f / 16.0f);
    // No energy without a wind component: k = 0 and every kx = 0 (i = 8).
    for (int q = 0; q < 16; ++q) {
        // The kx squared factor makes these amplitudes exactly zero, so no tolerance is needed.
        const Waves::Complex h = waves->m_h0[static_cast<size_t>(q * 16 + 8)];
        EXPECT_EQ(h.re, 0.0f) << q;
        EXPECT_EQ(h.im, 0.0f) << q;
    }
    EXPECT_EQ(WavesSpectrum({0.0f, 0.0f}), 0.0f);
    EXPECT_EQ(WavesSpectrum({0.0f, 1.0f}), 0.0f);
    // Along the wind: 0.001 exp(-1 / (3.4722223 |k|)^2) / |k|^4.
    EXPECT_NEAR(WavesSpectrum({1.0f, 0.0f}), 0.001 * std::exp(-1.0 / (3.4722223 * 3.4722223)), 1e-9);
    // The first term has no x component and adds 0. The second has |k| = 0.5, so 1 / |k|^4 = 16
    // and 3.4722223 x 0.5 = 1.73611115. A negative kx counts like a positive one, as it is
    // squared.
    EXPECT_NEAR(WavesSpectrum({0.0f, 0.5f}) + WavesSpectrum({-0.5f, 0.0f}),
                0.001 * std::exp(-1.0 / (1.73611115 * 1.73611115)) * 16.0, 1e-8);
    // Two draws per component: 512 in all, the sequence going on afterwards.
    ReferenceRandom after(kSeed);
    for (int i = 0; i < 512; ++i) after.Next();
    // Equality on draw 513 shows that the constructor took exactly 512 numbers from the machine's
    // own generator, not from a copy.
    EXPECT_EQ(gmRand(machine.get()), after.Next());
    // Phase factors e^{i k.x}: vertex 0 sits at (-8, -8), vertex 255 at (7, 7).
    for (const auto& ej : {std::pair<int, int>{0, 0}, {0, 37}, {255, 37}, {130, 201}, {77, 77}}) {
        const Vec3 p = Position(ej.first);
        const Vec2 k = WaveVector(ej.second);
        // The table runs by vertex first, then by component: pair (255, 37) is entry 255 x 256 +
        // 37 = 65317.
        const Waves::Complex f = waves->m_phaseTable[static_cast<size_t>(ej.first * 256 + ej.second)];
        EXPECT_NEAR(f.re, std::cos(double(k.x) * p.x + double(k.y) * p.z), 1e-5) << ej.first << " " << ej.second;
        EXPECT_NEAR(f.im, std::sin(double(k.x) * p.x + double(k.y) * p.z), 1e-5) << ej.first << " " << ej.second;
    }
}

TEST_F(WavesTest, UpdateSumsTheComponentsIntoHeights) {
    waves->Update(0.25f);
    waves->Update(0.5f);
    EXPECT_FLOAT_EQ(waves->m_time, 0.75f);
    // Subtracting the conjugate cancels the real part exactly, so only the imaginary part may be
    // non-zero.
    for (const Waves::Complex& s : waves->m_spectrum) ASSERT_EQ(s.re, 0.0f);
    const ReferenceWaves& r = Reference();
    double largest = 0.0;
    for (int e : {0, 1, 15, 17, 100, 136, 200, 240, 255}) {
        EXPECT_NEAR(Position(e).y, r.Height(e, 0.75), 1e-4) << e;
        EXPECT_EQ(Position(e).x, static_cast<float>(e % 16 - 8)) << e;
        EXPECT_EQ(Position(e).z, static_cast<float>(e / 16 - 8)) << e;
        // Takes the largest reference height, so that the check after the loop rules out a match
        // between two flat seas.
        largest = std::max(largest, std::fabs(r.Height(e, 0.75)));
    }
    EXPECT_GT(largest, 0.01) << "the sea should not be flat";
    // The upload is the CPU copy.
    const std::vector<Waves::Vertex> gl = ReadVertices(*waves->m_vbo);
    // Exact comparison, because the upload copies the floats without any arithmetic.
    for (size_t e = 0; e < 256; ++e) {
        ASSERT_EQ(gl[e].position.y, waves->m_vertices[e].position.y) << e;
        ASSERT_EQ(gl[e].normal.x, waves->m_vertices[e].normal.x) << e;
        ASSERT_EQ(gl[e].normal.y, waves->m_vertices[e].normal.y) << e;
    }
}

TEST_F(WavesTest, SameTotalTimeSameHeights) {
    StrongHandle<Waves> once;
    // The fixture's sea has already used 512 draws, so without a new seed the second sea would get
    // different amplitudes.
    gmSrand(machine.get(), kSeed);
    once = new Waves(SceneryRandom(machine.get()));
    waves->Update(0.5f);
    waves->Update(0.5f);
    once->Update(1.0f);
    for (size_t e = 0; e < 256; ++e) ASSERT_NEAR(waves->m_vertices[e].position.y, once->m_vertices[e].position.y, 1e-5);
    // Without the reseed the sequence goes on: another sea.
    StrongHandle<Waves> other(new Waves(SceneryRandom(machine.get())));
    int same = 0;
    for (size_t j = 0; j < 256; ++j) same += other->m_h0[j].re == waves->m_h0[j].re;
    // The 16 components with kx = 0 are zero in any sea and so always agree. One more is allowed
    // for a chance match.
    EXPECT_LE(same, 16 + 1);  // only the silent components agree
}

TEST_F(WavesTest, NormalsSumTheUnitFaceNormals) {
    waves->Update(1.3f);
    std::vector<Vec3> want(256, Vec3{0.0f, 0.0f, 0.0f});
    // Sums without normalising, because the stored normals are expected to be plain sums of unit
    // face normals.
    auto add = [&](int e, Vec3 n) {
        want[static_cast<size_t>(e)].x += n.x;
        want[static_cast<size_t>(e)].y += n.y;
        want[static_cast<size_t>(e)].z += n.z;
    };
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 15; ++col) {
            const int b = row * 16 + col;
            // The edges are taken in index order, (b, b + 1, b + 17) and then (b, b + 17, b + 16).
            // Swapping two of them would turn the expected normal upward.
            const Vec3 a = UnitCross(Minus(Position(b + 1), Position(b)), Minus(Position(b + 17), Position(b)));
            const Vec3 c = UnitCross(Minus(Position(b + 17), Position(b)), Minus(Position(b + 16), Position(b)));
            for (int v : {b, b + 1, b + 17}) add(v, a);
            for (int v : {b, b + 17, b + 16}) add(v, c);
        }
    // Faces per vertex: interior 6, edge 3, corners 0 and 255 two, 15 and 240 one.
    const struct {
        int e;
        float faces;
    } kVertices[] = {{0, 2}, {255, 2}, {15, 1}, {240, 1}, {7, 3}, {16, 3}, {31, 3}, {17, 6}, {136, 6}, {238, 6}};
    // The counts follow from the diagonal. Vertex 15 is only b + 1 of quad 14 and vertex 240 only
    // b + 16 of quad 210, one face each, while corners 0 and 255 lie on a diagonal and belong to
    // both triangles of their quad.
    for (const auto& v : kVertices) {
        const Vec3 n = Normal(v.e);
        EXPECT_NEAR(n.x, want[static_cast<size_t>(v.e)].x, 1e-5) << v.e;
        EXPECT_NEAR(n.y, want[static_cast<size_t>(v.e)].y, 1e-5) << v.e;
        EXPECT_NEAR(n.z, want[static_cast<size_t>(v.e)].z, 1e-5) << v.e;
        // A gently sloped sheet: every face normal points down, so the sum
        // is close to -faces in y and no longer than the face count.
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A sum of unit vectors cannot be longer than their number; the 1e-4 is for rounding.
        EXPECT_LE(len, v.faces + 1e-4f) << v.e;
        EXPECT_LT(n.y, -0.5f * v.faces) << v.e;
    }
    // A single face at corner 15: exactly the unit normal of (14, 15, 31).
    EXPECT_NEAR(std::sqrt(Normal(15).x * Normal(15).x + Normal(15).y * Normal(15).y + Normal(15).z * Normal(15).z),
                1.0, 1e-5);
}

TEST_F(WavesTest, DrawPutsTheSheetWhereItIs) {
    // x to window x, y (height) to window y, over -10..10 on both.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    const float w = static_cast<float>(velm_test::WindowWidth()), h = static_cast<float>(velm_test::WindowHeight());
    // World -10..10 fills the window, so x = -8 lands at 0.1 w and x = 7 at 0.85 w.
    auto toWindowX = [&](float x) { return (x + 10.0f) / 20.0f * w; };
    auto toWindowY = [&](float y) { return (y + 10.0f) / 20.0f * h; };

    // A fresh sheet: 450 triangles, all at height 0, x from -8 to 7.
    std::vector<velm_test::FbPrimitive> prims = velm_test::Capture([&] { waves->Draw(); });
    // 1350 indices make 450 triangles, and all of them lie inside the projection volume, so
    // clipping removes none.
    ASSERT_EQ(velm_test::CountOf(prims, GL_POLYGON_TOKEN), 450);
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& p : prims)
        for (const auto& v : p.v) {
            ASSERT_NEAR(v.y, toWindowY(0.0f), 1e-3);
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
        }
    EXPECT_NEAR(minX, toWindowX(-8.0f), 1e-3);
    EXPECT_NEAR(maxX, toWindowX(7.0f), 1e-3);

    // After an update the first triangle runs through vertices 0, 1 and 17 at their heights.
    waves->Update(0.6f);
    prims = velm_test::Capture([&] { waves->Draw(); });
    ASSERT_EQ(prims.size(), 450u);
    const int first[3] = {0, 1, 17};
    for (int k = 0; k < 3; ++k) {
        const Vec3 p = Position(first[k]);
        bool found = false;
        // Searches all corners of the primitive, so the test does not depend on which corner is
        // reported first.
        for (const auto& v : prims[0].v)
            found |= std::fabs(v.x - toWindowX(p.x)) < 1e-2f && std::fabs(v.y - toWindowY(p.y)) < 1e-2f;
        EXPECT_TRUE(found) << "vertex " << first[k];
    }
    // Client arrays and buffers are left unbound.
    GLint buffer = -1;
    // A buffer left bound would make later client array pointers count as offsets into it, and
    // disturb whatever is drawn next.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));

    // Seen from above (y toward the viewer), the sheet covers x, z in -8..7.
    glLoadIdentity();
    // Because z becomes -y, the sheet's z range of -8..7 shows as -7..8 up the window. That is why
    // 7.5 is covered and -7.5 is not in the pixels below. Height turns into depth and stays within
    // the ±10 range.
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);  // (x, y, z) to (x, -z, y)
    glColor3f(1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    waves->Draw();
    // White on a cleared background, so the red channel alone tells sheet (255) from background
    // (0).
    EXPECT_EQ(velm_test::ReadPixel(static_cast<int>(toWindowX(0.0f)), static_cast<int>(toWindowY(0.0f))).r, 255);
    EXPECT_EQ(velm_test::ReadPixel(static_cast<int>(toWindowX(-7.5f)), static_cast<int>(toWindowY(7.5f))).r, 255);
    EXPECT_EQ(velm_test::ReadPixel(static_cast<int>(toWindowX(6.5f)), static_cast<int>(toWindowY(-6.5f))).r, 255);
    EXPECT_EQ(velm_test::ReadPixel(static_cast<int>(toWindowX(8.0f)), static_cast<int>(toWindowY(0.0f))).r, 0);
    EXPECT_EQ(velm_test::ReadPixel(static_cast<int>(toWindowX(-9.0f)), static_cast<int>(toWindowY(0.0f))).r, 0);
    EXPECT_EQ(velm_test::ReadPixel(static_cast<int>(toWindowX(0.0f)), static_cast<int>(toWindowY(-7.5f))).r, 0);
    EXPECT_EQ(velm_test::ReadPixel(static_cast<int>(toWindowX(0.0f)), static_cast<int>(toWindowY(9.0f))).r, 0);
    glLoadIdentity();
}

TEST_F(WavesTest, HoldsItsTablesAgainstTheCollector) {
    // The phase table alone is 65,536 complex values.
    EXPECT_GE(waves->NativeBytes(), 65536u * 8u + 256u * 24u);
}

// ------------------------------------------------------------ script type

class WavesBind : public ::testing::Test {
protected:
    void SetUp() override {
        velm_test::ResetState();
        m = std::make_unique<gmMachine>();
        gmRegisterStandardLibraries(m.get());
        RegisterWavesType(m.get());
    }
    void TearDown() override { m.reset(); }
    // Joins the machine's log into one string and clears it, so each call returns only its own
    // messages, or an empty string if there were none.
    std::string Run(const std::string& text) {
        m->RunText(text.c_str());
        std::string log;
        for (const std::string& e : m->GetLog()) log += e;
        m->ClearLog();
        return log;
    }
    std::unique_ptr<gmMachine> m;
};

// Surplus arguments are expected to pass, while a missing one is reported by count. An int such as
// 1 is not converted to float.
const ArgCase kArgCases[] = {
    {"w = Waves()", ""},
    {"w = Waves(1, \"extra\", 2.0)", ""},
    {"w = Waves(); w.Draw()", ""},
    {"w = Waves(); w.Draw(5)", ""},
    {"w = Waves(); w.Update(0.016)", ""},
    {"w = Waves(); w.Update(0.016, 3)", ""},
    {"w = Waves(); w.Update()", "expecting 1 param(s)"},
    {"w = Waves(); w.Update(1)", "expecting param 0 as float"},
    {"w = Waves(); w.Update(v2(1.0, 2.0))", "expecting param 0 as float"},
    {"w = Waves(); w.Update(null)", "expecting param 0 as float"},
    {"w = Waves(); f = w.Update; f(0.5)", "-"},
};

TEST_F(WavesBind, ArgumentChecks) {
    for (const ArgCase& c : kArgCases) {
        // A new machine for each case keeps globals and log entries from leaking into the next.
        // The fixture's own SetUp and TearDown still run around the loop, which is harmless as
        // resetting an empty pointer does nothing.
        SetUp();
        // g_done is set by the last statement, so its type tells whether the script ran past the
        // call or stopped there.
        const std::string log = Run(std::string(c.call) + ";\nglobal g_done = 1;");
        ExpectArgCase(c, log, m->GetGlobal("g_done").m_type == GM_INT);
        TearDown();
    }
}

TEST_F(WavesBind, ScriptObjectsUpdateTheirSea) {
    // The script's Waves() draws from this machine's generator, so the seed must be set before the
    // script runs.
    gmSrand(m.get(), kSeed);
    const std::string log = Run("global w = Waves(); w.Update(0.75); w.Update(1);");
    // rfind with position 0 tests only the start of the log; whatever follows the message is left
    // open.
    EXPECT_EQ(log.rfind("expecting param 0 as float\r\n", 0), 0u) << log;
    const gmVariable w = m->GetGlobal("w");
    // Guards the cast below: only types from GM_USER upward carry a user object.
    ASSERT_GE(w.m_type, GM_USER);
    const Waves* waves = static_cast<const Waves*>(w.GetUserObject()->m_user);
    ASSERT_NE(waves, nullptr);
    // The failed call changed nothing.
    EXPECT_EQ(waves->m_time, 0.75f);
    EXPECT_NEAR(waves->m_vertices[136].position.y, Reference().Height(136, 0.75), 1e-4);
}

}  // namespace
