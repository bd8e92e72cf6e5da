/*
 * Counts live GL objects by asking about names one after another, so a context must be current and
 * names above maxName go unseen. DescribeGlCensus puts the counts on one line for a log, and
 * GlCensusWanted reads the switch.
 */
#include "render/gl_census.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/gl.h"

namespace velm {

GlCensus TakeGlCensus(uint32_t maxName) {
    GlCensus c;
    auto seen = [&c](GLuint name, int32_t* count) {
        // Kinds are counted separately because one number can name several objects: texture 3 and
        // buffer 3 add one to each count.
        ++*count;
        if (name > c.highestName) c.highestName = name;
    };
    for (GLuint name = 1; name <= maxName; ++name) {
        if (glIsTexture(name)) seen(name, &c.textures);
        if (glIsBuffer(name)) seen(name, &c.buffers);
        if (glIsProgram(name)) seen(name, &c.programs);
        if (glIsShader(name)) seen(name, &c.shaders);
        if (glIsFramebufferEXT(name)) seen(name, &c.framebuffers);
        if (glIsRenderbufferEXT(name)) seen(name, &c.renderbuffers);
    }
    return c;
}

std::string DescribeGlCensus(const GlCensus& c) {
    char text[192];
    std::snprintf(text, sizeof text,
                  "textures %d, buffers %d, programs %d, shaders %d, framebuffers %d, renderbuffers %d, "
                  "highest name %u",
                  c.textures, c.buffers, c.programs, c.shaders, c.framebuffers, c.renderbuffers, c.highestName);
    return text;
}

bool GlCensusWanted() {
    const char* v = std::getenv("VELM_GL_CENSUS");
    return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace velm
