// OBJ parsing as plain C++ cases, and the buffer a loaded mesh becomes.
#include "render/obj_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "gl_env.h"

using namespace velm;

namespace {

// Feeds the parser from a string, so these cases need neither a file nor a GL buffer.
std::vector<MeshVertex> Parse(const std::string& text, bool swapYZ = false, bool flat = false) {
    std::istringstream in(text);
    return ParseObj(in, swapYZ, flat);
}

// Positions are recognisable by their x: vertex k of "kFourVerts" has x = k.
const char* kFourVerts =
    "v 1 0 0\n"
    "v 2 0 0\n"
    "v 3 0 0\n"
    "v 4 0 0\n"
    "vt 0.1 0.2\n"
    "vt 0.3 0.4\n"
    "vt 0.5 0.6\n"
    "vt 0.7 0.8\n"
    "vn 1 0 0\n"
    "vn 0 1 0\n";

// Reduces a mesh to the x of its vertices, which is enough to tell which corner went where. The
// cast loses nothing because the test positions have whole x values.
std::vector<int> Xs(const std::vector<MeshVertex>& v) {
    std::vector<int> xs;
    for (const auto& m : v) xs.push_back(static_cast<int>(m.pos[0]));
    return xs;
}

}  // namespace

TEST(ObjParse, FacesBecomeTriangleLists) {
    struct Case {
        const char* name;
        // Appended to kFourVerts, so a face can refer to four positions, four texture coordinates
        // and two normals.
        std::string faces;
        std::vector<int> xs;  // positions' x, one per vertex
    } cases[] = {
        {"triangle", "f 1 2 3\n", {1, 2, 3}},
        {"quad splits into a b c, a c d", "f 1/1/1 2/2/1 3/3/1 4/4/1\n", {1, 2, 3, 1, 3, 4}},
        {"corners past the fourth are ignored", "f 1 2 3 4 1 2\n", {1, 2, 3, 1, 3, 4}},
        {"two faces in order", "f 3 2 1\nf 4 3 2\n", {3, 2, 1, 4, 3, 2}},
        {"negative indices count back from the last", "f -1 -2 -3\n", {4, 3, 2}},
        {"index past the end skips the face", "f 1 2 5\nf 1 2 3\n", {1, 2, 3}},
        {"index 0 skips the face", "f 0 1 2\nf 2 3 4\n", {2, 3, 4}},
        {"negative past the start skips the face", "f -5 1 2\n", {}},
        {"texture index past the end skips the face", "f 1/9 2/1 3/1\n", {}},
        {"normal index past the end skips the face", "f 1//3 2//1 3//1\n", {}},
        {"a quad with a bad fourth corner goes whole", "f 1 2 3 7\n", {}},
        {"fewer than three corners skip the face", "f 1 2\nf 1 2 3\n", {1, 2, 3}},
        {"a malformed corner ends the corner list", "f 1 2 3 x 4\n", {1, 2, 3}},
        {"other lines are ignored", "# c\no obj\ng grp\ns 1\nusemtl m\n\nf 1 2 3\n", {1, 2, 3}},
        {"CRLF line ends", "f 1 2 3\r\n", {1, 2, 3}},
        {"no faces", "", {}},
    };
    // A face is taken whole or not at all: a bad corner drops both triangles of a quad, and
    // reading goes on with the next line. With four positions, -1 resolves to 4 + 1 - 1 = 4 and -4
    // to 1, while -5 falls before the first.
    for (const Case& c : cases) {
        EXPECT_EQ(Xs(Parse(std::string(kFourVerts) + c.faces)), c.xs) << c.name;
    }
}

TEST(ObjParse, CornerFormsPickNormalsAndTextureCoordinates) {
    struct Case {
        const char* face;
        float n[3];
        float uv[2];
    } cases[] = {
        {"f 1 2 3\n", {0, 0, 0}, {0, 0}},
        {"f 1/2 2/2 3/2\n", {0, 0, 0}, {0.3f, 0.4f}},
        {"f 1/3/1 2/3/1 3/3/1\n", {1, 0, 0}, {0.5f, 0.6f}},
        {"f 1//2 2//2 3//2\n", {0, 1, 0}, {0, 0}},
        {"f 1/-1/-1 2/-1/-1 3/-1/-1\n", {0, 1, 0}, {0.7f, 0.8f}},
    };
    // A part left out of a corner reads as zeros. In the last case -1 counts within each list by
    // itself: the fourth texture coordinate (0.7, 0.8) and the second normal (0, 1, 0).
    for (const Case& c : cases) {
        auto v = Parse(std::string(kFourVerts) + c.face);
        ASSERT_EQ(v.size(), 3u) << c.face;
        for (const auto& m : v) {
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(m.normal[k], c.n[k]) << c.face;
            EXPECT_FLOAT_EQ(m.uv[0], c.uv[0]) << c.face;
            EXPECT_FLOAT_EQ(m.uv[1], c.uv[1]) << c.face;
        }
    }
}

TEST(ObjParse, RelativeIndicesResolveAgainstWhatWasReadSoFar) {
    // -1 names the latest vertex at the time of the face, not at the end.
    auto v = Parse("v 1 0 0\nv 2 0 0\nv 3 0 0\nf -3 -2 -1\nv 4 0 0\nf -3 -2 -1\n");
    // With three positions read, -3 is 3 + 1 - 3 = 1; after the fourth it is 4 + 1 - 3 = 2, so the
    // same face text gives other corners.
    EXPECT_EQ(Xs(v), (std::vector<int>{1, 2, 3, 2, 3, 4}));
    // So does a positive index: vertex 4 does not exist yet at the first face.
    EXPECT_EQ(Xs(Parse("v 1 0 0\nv 2 0 0\nv 3 0 0\nf 2 3 4\nv 4 0 0\nf 2 3 4\n")),
              (std::vector<int>{2, 3, 4}));
}

TEST(ObjParse, SwapYZAppliesToPositionsAndNormals) {
    // The components all differ, so a swap shows: position (1, 2, 3) becomes (1, 3, 2) and normal
    // (4, 5, 6) becomes (4, 6, 5).
    auto v = Parse("v 1 2 3\nv 0 0 0\nv 0 0 1\nvn 4 5 6\nf 1//1 2//1 3//1\n", true);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].pos[0], 1);
    EXPECT_EQ(v[0].pos[1], 3);
    EXPECT_EQ(v[0].pos[2], 2);
    EXPECT_EQ(v[0].normal[1], 6);
    EXPECT_EQ(v[0].normal[2], 5);
    auto plain = Parse("v 1 2 3\nv 0 0 0\nv 0 0 1\nf 1 2 3\n");
    EXPECT_EQ(plain[0].pos[1], 2);
}

TEST(ObjParse, FlatNormalsFollowEachTrianglesPlane) {
    // The file's normal (0, 1, 0) is replaced.
    auto v = Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 2\nvn 0 1 0\n"
                   "f 1//1 2//1 3//1\nf 1 3 4\nf 1 1 2\n",
                   false, true);
    ASSERT_EQ(v.size(), 9u);
    // The normal is the cross product of two edges, scaled to length 1. For corners 1 3 4, (0, 1,
    // 0) x (0, 0, 2) = (2, 0, 0) becomes (1, 0, 0). Corners 1 1 2 span no area, and the result
    // stays zero instead of turning into NaN.
    const float expect[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, 0}};  // last: degenerate
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(v[t * 3 + k].normal[c], expect[t][c]) << "triangle " << t;
    // With swapYZ the triangle flips its winding in the new axes.
    auto s = Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true, true);
    // The normal is computed from the swapped positions: (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
    EXPECT_FLOAT_EQ(s[0].normal[1], -1.0f);
}

TEST(ObjParse, MalformedNumbersKeepWhatWasReadBefore) {
    // The broken line still adds a vertex, so the indices of the later ones do not shift.
    // Components that were not read are 0.
    auto v = Parse("v 1 abc 3\nv 2 0 0\nv 3 0 0\nvt 0.5 x\nf 1/1 2/1 3/1\n");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].pos[0], 1);
    EXPECT_EQ(v[0].pos[1], 0);
    EXPECT_EQ(v[0].pos[2], 0) << "the number after the failure is not read";
    EXPECT_FLOAT_EQ(v[0].uv[0], 0.5f);
    EXPECT_EQ(v[0].uv[1], 0);
}

TEST(ObjParse, ALineOf128CharactersEndsTheReading) {
    const std::string head = "v 1 0 0\nv 2 0 0\nv 3 0 0\n";
    // 127 characters still fit the line buffer with its terminator.
    std::string fits = "#" + std::string(126, 'x') + "\n";
    // The # and 127 more make 128 characters, one too many once the terminator is counted.
    std::string tooLong = "#" + std::string(127, 'x') + "\n";
    EXPECT_EQ(Parse(head + fits + "f 1 2 3\n").size(), 3u);
    // Reading stops at the long line, so the face after it is not seen and no vertices come out,
    // although the positions before it were fine.
    EXPECT_EQ(Parse(head + tooLong + "f 1 2 3\n").size(), 0u);
}

// LoadObj opens files by path and makes GL buffers, so these tests need the reset GL state and
// real files, which Write records for TearDown to remove.
class ObjVbo : public ::testing::Test {
protected:
    void SetUp() override { velm_test::ResetState(); }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = ::testing::TempDir() + name;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(path) << text;
        m_files.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const auto& f : m_files) std::remove(f.c_str());
    }
    std::vector<std::string> m_files;
};

TEST_F(ObjVbo, MissingOrEmptyMeshGivesNull) {
    EXPECT_EQ(LoadObj("no/such/mesh.obj", false, false), nullptr);
    // A position without a face yields no triangles, and so no buffer.
    EXPECT_EQ(LoadObj(Write("velm_empty.obj", "# nothing\nv 1 2 3\n"), false, false), nullptr);
}

TEST_F(ObjVbo, FailureSaysWhy) {
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {"no/such/mesh.obj", "not found"},
        {"/tmp", "a folder, not a file"},
        {Write("velm_garbage.obj", "\x01\x02 not an obj file at all\nf 9 9 9\n"), "no triangles in it (empty or malformed)"},
    };
    for (const auto& c : cases) {
        // A new string for each case, so a reason left by the case before cannot pass for this
        // one.
        std::string why;
        EXPECT_EQ(LoadObj(c.path, false, false, &why), nullptr) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
}

TEST_F(ObjVbo, LoadedMeshIsAStaticBufferOfInterleavedVertices) {
    std::string path = Write("velm_quad.obj", std::string(kFourVerts) + "f 1/1/1 2/2/1 3/3/1 4/4/2\n");
    // The handle keeps the buffer alive while its contents are read back below.
    StrongHandle<Vbo> vbo(LoadObj(path, false, false));
    ASSERT_TRUE(vbo);
    // The quad becomes two triangles of three vertices. A vertex is eight floats (position 3,
    // normal 3, texture 2), 32 bytes, so 6 * 32 = 192.
    EXPECT_EQ(vbo->m_vertexCount, 6);
    EXPECT_EQ(vbo->m_stride, 32);
    EXPECT_EQ(vbo->m_byteSize, 192);
    EXPECT_EQ(vbo->m_usage, static_cast<uint32_t>(GL_STATIC_DRAW));
    EXPECT_FALSE(vbo->m_bound);

    GLint size = 0, usage = 0;
    glBindBuffer(GL_ARRAY_BUFFER, vbo->m_glId);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(size, 192);
    EXPECT_EQ(usage, GL_STATIC_DRAW);
    MeshVertex stored[6];
    // Reading the bytes straight into MeshVertex checks that the buffer has the memory layout of
    // that struct.
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof stored, stored);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The sixth vertex is corner 4: x 4, texture (0.7, 0.8), normal 2.
    EXPECT_EQ(stored[5].pos[0], 4);
    EXPECT_FLOAT_EQ(stored[5].uv[0], 0.7f);
    EXPECT_FLOAT_EQ(stored[5].uv[1], 0.8f);
    EXPECT_EQ(stored[5].normal[1], 1);
    // The fourth vertex opens the second triangle, a c d, and so repeats corner 1.
    EXPECT_EQ(stored[3].pos[0], 1);
}
