// The GL census counts what GL itself holds: objects made and deleted behind
// the engine's back show up and go again.
#include "render/gl_census.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gl_env.h"

namespace {

TEST(GlCensus, CountsObjectsAsGLMakesAndDeletesThem) {
    // Other objects already exist in the shared context, so the test compares differences, not
    // absolute counts.
    const velm::GlCensus before = velm::TakeGlCensus();
    GLuint texture = 0, buffer = 0, framebuffer = 0, renderbuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);  // a name becomes a texture when bound
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenBuffers(1, &buffer);
    // As with the texture, generating reserves only a name; the first bind creates the buffer. The
    // framebuffer and renderbuffer below are bound for the same reason, while glCreateProgram and
    // glCreateShader make their objects at once.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLuint program = glCreateProgram();
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glGenRenderbuffersEXT(1, &renderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    const velm::GlCensus during = velm::TakeGlCensus();
    EXPECT_EQ(during.textures, before.textures + 1);
    EXPECT_EQ(during.buffers, before.buffers + 1);
    EXPECT_EQ(during.programs, before.programs + 1);
    EXPECT_EQ(during.shaders, before.shaders + 1);
    EXPECT_EQ(during.framebuffers, before.framebuffers + 1);
    EXPECT_EQ(during.renderbuffers, before.renderbuffers + 1);
    // Older objects may hold higher names, so the new texture gives only a lower limit.
    EXPECT_GE(during.highestName, texture);

    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &buffer);
    // The shader was not attached and the program not in use, so both go at once; otherwise GL
    // would only mark them for deletion.
    glDeleteProgram(program);
    glDeleteShader(shader);
    glDeleteFramebuffersEXT(1, &framebuffer);
    glDeleteRenderbuffersEXT(1, &renderbuffer);
    const velm::GlCensus after = velm::TakeGlCensus();
    EXPECT_EQ(after.textures, before.textures);
    EXPECT_EQ(after.buffers, before.buffers);
    EXPECT_EQ(after.programs, before.programs);
    EXPECT_EQ(after.shaders, before.shaders);
    EXPECT_EQ(after.framebuffers, before.framebuffers);
    EXPECT_EQ(after.renderbuffers, before.renderbuffers);
}

TEST(GlCensus, DescriptionAndSwitch) {
    velm::GlCensus c;
    // Six different counts, so two fields swapped in the text would show.
    c.textures = 3, c.buffers = 1, c.programs = 2, c.shaders = 4, c.framebuffers = 5, c.renderbuffers = 6;
    c.highestName = 42;
    EXPECT_EQ(velm::DescribeGlCensus(c),
              "textures 3, buffers 1, programs 2, shaders 4, framebuffers 5, renderbuffers 6, highest name 42");
    // The variable may be set in the environment the tests were started from.
    unsetenv("VELM_GL_CENSUS");
    EXPECT_FALSE(velm::GlCensusWanted());
    // Being set is not enough: "0" means off. The last argument replaces a value already there.
    setenv("VELM_GL_CENSUS", "0", 1);
    EXPECT_FALSE(velm::GlCensusWanted());
    setenv("VELM_GL_CENSUS", "1", 1);
    EXPECT_TRUE(velm::GlCensusWanted());
    unsetenv("VELM_GL_CENSUS");
}

}  // namespace
