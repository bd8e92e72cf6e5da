/*
 * Sums wave components into an animated height sheet and draws it. The constructor works out what
 * stays fixed: the sheet's x and z positions, triangle indices, wave vectors, random starting
 * amplitudes and a phase table. Update turns the amplitudes by the elapsed time into m_spectrum,
 * sums that against the phase table into the heights in m_vertices, derives normals from them and
 * uploads the array. Draw only reads the GL buffers, so it shows the flat sheet until the first
 * Update.
 */
#include "game/waves.h"

#include <cmath>

#include "game/scenery_random.h"
#include "render/gl.h"

namespace velm {

namespace {

constexpr float kSideLength = static_cast<float>(Waves::kSide);
// Both the wave-vector spacing and the phase of the Box-Muller angle use
// these rounded constants, not pi to full precision.
constexpr float kPi = 3.14159f;
constexpr float kTwoPi = 6.28318f;

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// There is no guard for zero length. Update passes cross products of cell edges one unit apart in
// x and z, whose y component has magnitude 1 whatever the heights, so the length is at least 1.
Vec3 Normalize(Vec3 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / len, v.y / len, v.z / len};
}
void Add(Vec3& to, Vec3 v) {
    to.x += v.x;
    to.y += v.y;
    to.z += v.z;
}

float Length(Vec2 k) { return std::sqrt(k.x * k.x + k.y * k.y); }

}  // namespace

// Squaring the wind alignment gives k and -k the same energy, and waves running across the wind
// none. For k = (0.3927, 0), kL is about 1.3635, the exponential 0.584 and the result about
// 0.0246.
float WavesSpectrum(Vec2 k) {
    const float len = Length(k);
    // The constructor's grid holds a zero vector at i = q = 8; dividing by its length would give
    // NaN.
    if (len < 0.00001f) return 0.0f;
    const Vec2 unit{k.x / len, k.y / len};
    const Vec2 wind{1.0f, 0.0f};  // already unit length
    const float kL = len * Waves::kInverseWindLength;
    const float along = unit.x * wind.x + unit.y * wind.y;
    return Waves::kAmplitude * std::exp(-1.0f / (kL * kL)) * (along * along) / (len * len * len * len);
}

Waves::Waves(const SceneryRandom& random) {
    m_vertices.resize(kCount);
    const float corner = kSideLength * -0.5f;
    for (int32_t row = 0; row < kSide; ++row) {
        for (int32_t column = 0; column < kSide; ++column) {
            Vertex& v = m_vertices[static_cast<size_t>(row * kSide + column)];
            v.position = {static_cast<float>(column) + corner, 0.0f, static_cast<float>(row) + corner};
            v.normal = {0.0f, 1.0f, 0.0f};
        }
    }
    // The normal's byte offset of 12 below relies on this packing.
    static_assert(sizeof(Vertex) == 24, "three floats of position, three of normal");
    constexpr int32_t stride = static_cast<int32_t>(sizeof(Vertex));
    auto* layout = new VertexLayout({{VertexAttrib::kPosition, kAttribFloat, 3, stride, 0},
                                     {VertexAttrib::kNormal, kAttribFloat, 3, stride, 12}});
    m_vbo = new Vbo(kCount, m_vertices.data(), stride, layout, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    std::vector<uint32_t> triangles;
    triangles.reserve(kIndexCount);
    for (uint32_t row = 0; row + 1 < kSide; ++row) {
        for (uint32_t column = 0; column + 1 < kSide; ++column) {
            const uint32_t b = row * kSide + column;
            // Cell 0 gives (0, 1, 17) and (0, 17, 16). Update splits cells along the same diagonal
            // for its face normals, so the two must change together.
            triangles.insert(triangles.end(), {b, b + 1, b + kSide + 1, b, b + kSide + 1, b + kSide});
        }
    }
    m_triangleIndices = std::make_unique<ElementBuffer>(triangles);

    m_waveVectors.resize(kCount);
    for (int32_t q = 0; q < kSide; ++q) {
        for (int32_t i = 0; i < kSide; ++i) {
            m_waveVectors[static_cast<size_t>(q * kSide + i)] = {
                static_cast<float>(i - kSide / 2) * 2.0f * kPi / kSideLength,
                static_cast<float>(q - kSide / 2) * 2.0f * kPi / kSideLength};
        }
    }

    m_h0.resize(kCount);
    for (size_t j = 0; j < m_h0.size(); ++j) {
        const float p = WavesSpectrum(m_waveVectors[j]);
        // A draw of exactly 0 would make ln u1 infinite and, through 0 x inf,
        // poison every height with NaN: it counts as the smallest non-zero draw.
        const float u1 = std::fmax(random.Fraction(), 1.0f / 32767.0f);
        const float u2 = random.Fraction();
        // Box-Muller: two uniform draws become two independent normal values, scaled so that each
        // has variance p / 2. The clamp on u1 keeps r at or below about 4.56.
        const float r = std::sqrt(-2.0f * std::log(u1));
        const float theta = u2 * kTwoPi;
        const float a = std::sqrt(p * 0.5f);
        m_h0[j] = {a * r * std::cos(theta), a * r * std::sin(theta)};
    }
    m_spectrum.assign(kCount, Complex{});

    m_phaseTable.resize(static_cast<size_t>(kCount) * kCount);
    for (size_t e = 0; e < m_vertices.size(); ++e) {
        const Vec3 x = m_vertices[e].position;
        for (size_t j = 0; j < m_waveVectors.size(); ++j) {
            // Only x and z enter the phase, so the table stays valid while Update moves y.
            const float d = m_waveVectors[j].x * x.x + m_waveVectors[j].y * x.z;
            m_phaseTable[e * kCount + j] = {std::cos(d), std::sin(d)};
        }
    }
}

void Waves::Update(float dt) {
    m_time += dt;
    for (size_t j = 0; j < m_spectrum.size(); ++j) {
        // Frequency is proportional to the length of k: for (0.3927, 0) it is about 0.707 radians
        // per second, a period near 8.9 seconds.
        const float omega = Length(m_waveVectors[j]) * kDispersion;
        const float wt = omega * m_time;
        const float c = std::cos(wt), s = std::sin(wt);
        const Complex h = m_h0[j];
        // h0 e^{iwt} plus (-conj h0) e^{-iwt}: the real parts cancel exactly.
        const Complex forward{h.re * c - h.im * s, h.re * s + h.im * c};
        const Complex mirror{-h.re, h.im};
        const Complex backward{mirror.re * c - mirror.im * -s, mirror.re * -s + mirror.im * c};
        m_spectrum[j] = {forward.re + backward.re, forward.im + backward.im};
    }

    for (size_t e = 0; e < m_vertices.size(); ++e) {
        const Complex* phase = &m_phaseTable[e * kCount];
        float y = 0.0f;
        // Only the real part of spectrum times phase is kept. At x = z = 0 every phase has sine 0,
        // so that vertex stays at height 0.
        for (size_t j = 0; j < m_spectrum.size(); ++j)
            y += m_spectrum[j].re * phase[j].re - m_spectrum[j].im * phase[j].im;
        m_vertices[e].position.y = y;
    }

    // Faces add their unit normals to their corners, so they count equally whatever their area,
    // and old sums must be cleared first. The sums are not normalized: an interior vertex gathers
    // six.
    for (Vertex& v : m_vertices) v.normal = {0.0f, 0.0f, 0.0f};
    for (size_t row = 0; row + 1 < kSide; ++row) {
        for (size_t column = 0; column + 1 < kSide; ++column) {
            const size_t b = row * kSide + column;
            const Vec3 p0 = m_vertices[b].position, p1 = m_vertices[b + 1].position;
            const Vec3 p16 = m_vertices[b + kSide].position, p17 = m_vertices[b + kSide + 1].position;
            const Vec3 a = Normalize(Cross(Sub(p1, p0), Sub(p17, p0)));
            const Vec3 c = Normalize(Cross(Sub(p17, p0), Sub(p16, p0)));
            Add(m_vertices[b].normal, a);
            Add(m_vertices[b + 1].normal, a);
            Add(m_vertices[b + kSide + 1].normal, a);
            Add(m_vertices[b].normal, c);
            Add(m_vertices[b + kSide + 1].normal, c);
            Add(m_vertices[b + kSide].normal, c);
        }
    }

    m_vbo->Bind(0);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)),
                    m_vertices.data());
    m_vbo->Unbind();
}

void Waves::Draw() {
    m_vbo->Bind(0);
    // The null index pointer in the draw call means offset 0 in the bound element buffer, so this
    // bind must come first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_triangleIndices->m_glId);
    // The end of the range is the index count, as it always was; it is only
    // an upper bound on the indices (all below 256).
    glDrawRangeElements(GL_TRIANGLES, 0, kIndexCount, kIndexCount, GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_vbo->Unbind();
}

size_t Waves::NativeBytes() const {
    const size_t tables = (m_h0.size() + m_spectrum.size() + m_phaseTable.size()) * sizeof(Complex) +
                          m_waveVectors.size() * sizeof(Vec2) + m_vertices.size() * sizeof(Vertex);
    // A Vbo that something else also holds is left out of the count.
    const size_t vbo = m_vbo && m_vbo->m_refCount == 1 ? m_vbo->NativeBytes() : 0;
    const size_t indices = m_triangleIndices ? static_cast<size_t>(m_triangleIndices->m_count) * sizeof(uint32_t) : 0;
    return tables + vbo + indices;
}

}  // namespace velm
