// What binding a buffer does to GL's client arrays.
#include "render/vbo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "gl_env.h"
#include "render/obj_loader.h"

using namespace velm;
using namespace velm_test;

namespace {


// Checks what a vertex buffer and its layout leave behind in GL: which client arrays are enabled,
// their sizes, strides and pointers, and the buffer binding. The helpers read that state back, so
// the expectations compare GL's own answers with the numbers in the layouts. The later tests
// follow the buffer's data store and its lifetime through the reference count.
GLint Get(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// With a buffer bound, GL holds a byte offset in the pointer; as an integer it compares directly
// with sums such as base + 12.
intptr_t Pointer(GLenum name) {
    void* p = nullptr;
    glGetPointerv(name, &p);
    return reinterpret_cast<intptr_t>(p);
}

class Vbos : public ::testing::Test {
protected:
    void SetUp() override { ResetState(); }
    void TearDown() override { glClientActiveTexture(GL_TEXTURE0); }
};

}  // namespace

TEST_F(Vbos, MeshLayoutBindsThreeArraysAtTheirOffsets) {
    // Eight floats a row: position at byte 0, normal at 12, texture coordinates at 24, 32 bytes in
    // all.
    const float tri[3][8] = {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 1}};
    StrongHandle<Vbo> vbo(new Vbo(3, tri, 32, NewMeshLayout(), GL_STATIC_DRAW));
    EXPECT_EQ(static_cast<GLuint>(Get(GL_ARRAY_BUFFER_BINDING)), vbo->m_glId) << "left bound";
    // The constructor left the buffer bound; clearing that makes the binding check in the loop
    // depend on Bind itself.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Base 64 has to shift each pointer, to 64, 76 and 88.
    for (intptr_t base : {0, 64}) {
        vbo->Bind(base);
        EXPECT_TRUE(vbo->m_bound);
        EXPECT_EQ(static_cast<GLuint>(Get(GL_ARRAY_BUFFER_BINDING)), vbo->m_glId);
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_EQ(Get(GL_VERTEX_ARRAY_SIZE), 3);
        EXPECT_EQ(Get(GL_VERTEX_ARRAY_TYPE), GL_FLOAT);
        EXPECT_EQ(Get(GL_VERTEX_ARRAY_STRIDE), 32);
        EXPECT_EQ(Pointer(GL_VERTEX_ARRAY_POINTER), base + 0);
        EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_EQ(Get(GL_NORMAL_ARRAY_STRIDE), 32);
        EXPECT_EQ(Pointer(GL_NORMAL_ARRAY_POINTER), base + 12);
        // This array's enable flag, size and pointer are kept per client unit, so the unit is
        // chosen before asking.
        glClientActiveTexture(GL_TEXTURE0);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        EXPECT_EQ(Get(GL_TEXTURE_COORD_ARRAY_SIZE), 2);
        EXPECT_EQ(Pointer(GL_TEXTURE_COORD_ARRAY_POINTER), base + 24);
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        vbo->Unbind();
    }
    // Drawing from the bound buffer gives the one triangle.
    vbo->Bind(0);
    ScreenSpace cam;
    glScalef(100, 100, 1);
    auto prims = Capture([] { glDrawArrays(GL_TRIANGLES, 0, 3); });
    vbo->Unbind();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].v.size(), 3u);
}

TEST_F(Vbos, UnbindDisablesAllFourArrays) {
    const unsigned char data[16] = {};
    StrongHandle<Vbo> vbo(new Vbo(1, data, 16,
                                  new VertexLayout({{VertexAttrib::kPosition, kAttribFloat, 2, 16, 0},
                                                    {VertexAttrib::kColor, kAttribUnsignedByte, 4, 16, 8}}),
                                  GL_STREAM_DRAW));
    vbo->Bind(0);
    // The layout names just position and colour; these two are enabled by hand so that Unbind has
    // to turn off arrays the layout lacks.
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(Get(GL_COLOR_ARRAY_TYPE), GL_UNSIGNED_BYTE);
    EXPECT_EQ(Pointer(GL_COLOR_ARRAY_POINTER), 8);
    vbo->Unbind();
    EXPECT_FALSE(vbo->m_bound);
    EXPECT_EQ(Get(GL_ARRAY_BUFFER_BINDING), 0);
    for (GLenum a : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY})
        EXPECT_FALSE(glIsEnabled(a)) << a;
}

TEST_F(Vbos, TextureSetsSelectTheirClientUnitAndUnknownKindsAreIgnored) {
    VertexLayout layout({{VertexAttrib::kTexCoord0 + 2, kAttribFloat, 3, 20, 4}, {7, kAttribFloat, 4, 20, 0}});
    // Here the base is an address in client memory, and the layout's offset 4 is added in bytes,
    // one float into the array.
    const float client[10] = {};
    EnableAttributes(layout, client);
    EXPECT_EQ(Get(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(Get(GL_TEXTURE_COORD_ARRAY_SIZE), 3);
    EXPECT_EQ(Pointer(GL_TEXTURE_COORD_ARRAY_POINTER), reinterpret_cast<intptr_t>(client) + 4);
    // Must come while unit 2 is still selected; after the switch it would turn off unit 0 and
    // hollow out the check below.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << "unit 0 untouched";
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << "kind 7 means nothing";
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// What scripts' collector is told a buffer holds: its GL data store.
TEST_F(Vbos, NativeBytesAreTheDataStore) {
    StrongHandle<VertexLayout> layout(NewMeshLayout());
    // The size is count times stride, whatever the layout says: 4 vertices at 12 bytes give 48,
    // though the mesh layout covers 32 bytes a vertex.
    const struct {
        int vertices, stride;
        size_t bytes;
    } cases[] = {{100, 32, 3200}, {4, 12, 48}, {0, 32, 0}};
    for (const auto& c : cases) {
        StrongHandle<Vbo> vbo(new Vbo(c.vertices, nullptr, c.stride, layout.Get(), GL_STATIC_DRAW));
        EXPECT_EQ(vbo->NativeBytes(), c.bytes) << c.vertices << " x " << c.stride;
        GLint size = -1;
        glBindBuffer(GL_ARRAY_BUFFER, vbo->m_glId);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_EQ(size_t(size), c.bytes) << "GL's own figure";
    }
}

TEST_F(Vbos, BufferGoesWithTheLastReference) {
    StrongHandle<VertexLayout> layout(NewMeshLayout());
    GLuint id = 0;
    {
        StrongHandle<Vbo> vbo(new Vbo(4, nullptr, 32, layout.Get(), GL_STREAM_DRAW));
        // Copied out, since the Vbo is gone by the time the name is asked about after the block.
        id = vbo->m_glId;
        EXPECT_EQ(layout->m_refCount, 2) << "the buffer shares the layout";
        EXPECT_TRUE(glIsBuffer(id));
    }
    EXPECT_FALSE(glIsBuffer(id));
    EXPECT_EQ(layout->m_refCount, 1);
}
