#pragma once
// A count of the OpenGL objects alive in the current context, asked of GL
// itself (glIs* over the names), so a leak shows whatever the engine's own
// bookkeeping believes. Slow (a few hundred thousand queries): for soak runs
// and exit checks, switched on by the environment variable VELM_GL_CENSUS.
#include <cstdint>
#include <string>

namespace velm {

struct GlCensus {
    int32_t textures = 0;
    int32_t buffers = 0;
    int32_t programs = 0;
    int32_t shaders = 0;
    int32_t framebuffers = 0;
    int32_t renderbuffers = 0;
    uint32_t highestName = 0;  // the largest live name of any kind
};

// Names 1 to maxName of every kind.
GlCensus TakeGlCensus(uint32_t maxName = 1u << 16);

// "textures 3, buffers 0, programs 1, shaders 2, framebuffers 1, renderbuffers 1, highest name 9"
std::string DescribeGlCensus(const GlCensus& census);

// True when VELM_GL_CENSUS is set to something other than "" or "0".
bool GlCensusWanted();

}  // namespace velm
