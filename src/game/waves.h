#pragma once
// A small animated sea surface: a 16 x 16 vertex sheet in the x-z plane
// (y up, one unit between vertices, x and z from -8 to 7) whose heights are
// the sum of 256 wave components drawn at construction from a wind-driven
// Phillips spectrum. Each update evaluates the sum directly (a discrete
// Fourier sum over precomputed phase factors, no FFT), rebuilds the vertex
// normals from the faces and re-uploads the sheet. Scripts place, light and
// shade it themselves.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/handle.h"
#include "game/scenery_buffers.h"
#include "render/vbo.h"
#include "render/vec.h"

namespace velm {

class SceneryRandom;

class Waves : public HandledObj<Waves> {
public:
    // Vertices along one side of the sheet; it also sets the wave-vector spacing.
    static constexpr int32_t kSide = 16;
    static constexpr int32_t kCount = kSide * kSide;  // vertices, and wave components
    static constexpr int32_t kIndexCount = (kSide - 1) * (kSide - 1) * 6;
    // The spectrum's constants: amplitude, the wind's length scale (as its
    // inverse), and the dispersion factor of the time term.
    static constexpr float kAmplitude = 0.001f;
    static constexpr float kInverseWindLength = 3.4722223f;
    static constexpr float kDispersion = 1.8f;

    struct Complex {
        float re = 0.0f;
        float im = 0.0f;
    };
    // Position then normal, 24 bytes: the layout the Vbo describes.
    struct Vertex {
        Vec3 position;
        Vec3 normal;
    };

    // Builds the flat sheet, the triangle list, the spectrum (two draws from
    // the shared generator per component) and the phase table. Needs a GL context.
    explicit Waves(const SceneryRandom& random);

    // Advances time by dt seconds, recomputes heights and normals, uploads.
    void Update(float dt);
    // The sheet as triangles from its Vbo (positions and normals).
    void Draw();

    // The CPU tables and the two GL buffers; scripts' collector counts them.
    size_t NativeBytes() const;

    float m_time = 0.0f;
    StrongHandle<Vbo> m_vbo;
    std::unique_ptr<ElementBuffer> m_triangleIndices;
    std::vector<Vertex> m_vertices;
    std::vector<Complex> m_h0;
    std::vector<Complex> m_spectrum;
    // Vertex e, component j at [e * kCount + j]: e^{i k_j . x_e}.
    std::vector<Complex> m_phaseTable;
    std::vector<Vec2> m_waveVectors;
};

// The wind-driven spectrum's energy at wave vector k; 0 at k = 0.
float WavesSpectrum(Vec2 k);

}  // namespace velm
