// Textures: empty ones, the cache keyed by exact path, DevIL formats handed
// to GL as they are, sub-image updates and the unit handling of Bind/Unbind.
#include "render/texture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gl_env.h"
#include "render/texture_cache.h"

using namespace velm;
using namespace velm_test;

namespace {

// The cache tests count on this image being 96 by 208 pixels. The path is relative, and the cache
// uses its exact text as the key.
const char* kFontSheet = "common/img/font/droid_6x13.png";

// Scratch files in the build's temporary directory, removed at the end.
struct TempFile {
    std::string path;
    // Only the path is built here; the file appears when one of the Write helpers fills it.
    // Declare it before the texture handles, so that they are released before the file is removed.
    explicit TempFile(const std::string& name) : path(::testing::TempDir() + name) {}
    ~TempFile() { std::remove(path.c_str()); }
};

// Low byte first, as BMP and TGA store numbers: 0x1234 goes out as 34 12. Bits above the lower 16
// are dropped.
void Put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// The low half goes first, which keeps the whole value little-endian: 54 becomes 36 00 00 00 in
// hex.
void Put32(std::vector<unsigned char>& b, unsigned v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct Rgb {
    unsigned char r, g, b;
};

// A 24-bit BMP; rows given bottom-up as the file stores them, each padded
// to 4 bytes.
void WriteBmp(const std::string& path, int w, int h, const std::vector<Rgb>& pixels) {
    // Rounds up to a multiple of 4. For w = 3, 9 + 3 = 12 is already one, so each row gets 3 bytes
    // of padding; for w = 4, 12 + 3 = 15 comes back down to 12.
    const int rowBytes = (w * 3 + 3) & ~3;
    std::vector<unsigned char> b;
    b.push_back('B');
    b.push_back('M');
    // Total file size: 54 bytes of headers plus the padded rows, so a 3x2 image gives 54 + 12 * 2
    // = 78.
    Put32(b, 54 + rowBytes * h);
    Put32(b, 0);
    // Offset of the first pixel, right behind the headers because a 24-bit image has no palette
    // here.
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, w);
    Put32(b, h);
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, rowBytes * h);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // No bounds check: pixels must hold at least w * h entries. Row 0 is the bottom row of
            // the picture.
            const Rgb& p = pixels[y * w + x];
            // BMP stores blue first, so the channels are swapped on the way out.
            b.push_back(p.b);
            b.push_back(p.g);
            b.push_back(p.r);
        }
        for (int k = w * 3; k < rowBytes; ++k) b.push_back(0);
    }
    // Binary mode keeps bytes equal to a newline untouched on every platform. The temporary stream
    // closes at the end of this statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// An 8-bit palette BMP of one row.
void WritePaletteBmp(const std::string& path, const std::vector<Rgb>& palette,
                     const std::vector<unsigned char>& row) {
    const int w = static_cast<int>(row.size());
    const int rowBytes = (w + 3) & ~3;
    // Each palette entry takes 4 bytes, so three colours put the pixel data at 54 + 12 = 66. Both
    // the file size and the pixel offset depend on this.
    const int header = 54 + 4 * static_cast<int>(palette.size());
    std::vector<unsigned char> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, header + rowBytes);
    Put32(b, 0);
    Put32(b, header);
    Put32(b, 40);
    Put32(b, w);
    Put32(b, 1);
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, 0);
    Put32(b, rowBytes);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, palette.size());
    Put32(b, 0);
    // Entries are blue, green, red and a zero byte. Leaving out the fourth byte would shift every
    // later colour and the pixel offset.
    for (const Rgb& c : palette) b.insert(b.end(), {c.b, c.g, c.r, 0});
    b.insert(b.end(), row.begin(), row.end());
    for (int k = w; k < rowBytes; ++k) b.push_back(0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// An uncompressed 32-bit TGA, rows bottom-up.
void WriteTga(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
    // Twelve bytes come before width and height; with those and the two bytes after them, the
    // pixels start at byte 18.
    std::vector<unsigned char> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, w);
    Put16(b, h);
    b.push_back(32);
    b.push_back(8);  // 8 alpha bits, bottom-left origin
    // TGA pixels are blue, green, red, alpha, while the caller gives RGBA. Rows need no padding at
    // four bytes a pixel.
    for (int i = 0; i < w * h; ++i) {
        b.push_back(rgba[i * 4 + 2]);
        b.push_back(rgba[i * 4 + 1]);
        b.push_back(rgba[i * 4 + 0]);
        b.push_back(rgba[i * 4 + 3]);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Works on the active unit and leaves texture 0 bound there, not whatever was bound before. A test
// that checks a binding has to read it before calling this.
GLint TexParam(GLuint id, GLenum name) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

GLint LevelParam(GLuint id, GLenum name) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

// count is in bytes and must cover the whole of level 0, since GL writes the full image whatever
// the vector's size.
std::vector<unsigned char> Texels(GLuint id, GLenum format, int count) {
    std::vector<unsigned char> out(static_cast<size_t>(count), 0);
    glBindTexture(GL_TEXTURE_2D, id);
    // With GL's default alignment of 4, the second 9-byte row of a 3x2 RGB image would start at
    // byte 12 and run past the 18 bytes reserved. The setting stays at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// The cache is shared between tests, so each one measures against the size found at its start.
// Handles local to a test body are gone before TearDown runs, so a size that differs there means a
// texture is still held.
class Textures : public ::testing::Test {
protected:
    void SetUp() override {
        ResetState();
        m_cacheSize = g_textureCache->Size();
    }
    void TearDown() override {
        // Some tests leave another unit active; later ones expect to start from unit 0.
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(g_textureCache->Size(), m_cacheSize) << "a test left a texture alive";
    }
    size_t m_cacheSize = 0;
};

}  // namespace

TEST_F(Textures, EmptyTextureIsClampedLinearAndUncached) {
    StrongHandle<Texture> t(Texture::CreateEmpty(100, 50, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
    EXPECT_EQ(t->m_refCount, 1);
    EXPECT_FALSE(t->m_cached);
    EXPECT_TRUE(t->m_filename.empty());
    EXPECT_EQ(t->m_boundUnit, -1);
    EXPECT_EQ(g_textureCache->Size(), m_cacheSize);
    ASSERT_TRUE(glIsTexture(t->m_glId));
    EXPECT_EQ(LevelParam(t->m_glId, GL_TEXTURE_WIDTH), 100);
    EXPECT_EQ(LevelParam(t->m_glId, GL_TEXTURE_HEIGHT), 50);
    EXPECT_EQ(TexParam(t->m_glId, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParam(t->m_glId, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParam(t->m_glId, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParam(t->m_glId, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // Copied first, because the texture object is gone after Reset and only the GL name can still
    // be asked about.
    const GLuint id = t->m_glId;
    t.Reset();
    EXPECT_FALSE(glIsTexture(id)) << "the GL texture goes with the last reference";
}

TEST_F(Textures, CacheSharesByExactPathAndReloadsAfterRelease) {
    StrongHandle<Texture> a = g_textureCache->Get(kFontSheet);
    StrongHandle<Texture> b = g_textureCache->Get(kFontSheet);
    EXPECT_EQ(a.Get(), b.Get());
    // Two handles give a count of 2, so the cache itself holds no counted reference. That is what
    // lets the texture die with its last user.
    EXPECT_EQ(a->m_refCount, 2);
    EXPECT_TRUE(a->m_cached);
    EXPECT_EQ(a->m_filename, kFontSheet);
    EXPECT_EQ(a->m_width, 96);
    EXPECT_EQ(a->m_height, 208);
    // The stored formats are the defaults whatever the image was.
    EXPECT_EQ(a->m_internalFormat, static_cast<uint32_t>(GL_RGBA8));
    EXPECT_EQ(a->m_format, static_cast<uint32_t>(GL_RGBA));
    EXPECT_EQ(a->m_type, static_cast<uint32_t>(GL_UNSIGNED_BYTE));

    // Another spelling of the same file is another texture.
    StrongHandle<Texture> dotted = g_textureCache->Get(std::string("./") + kFontSheet);
    EXPECT_NE(dotted.Get(), a.Get());
    EXPECT_NE(dotted->m_glId, a->m_glId);
    // One entry for each spelling: the two handles a and b share the first, dotted has the second.
    EXPECT_EQ(g_textureCache->Size(), m_cacheSize + 2);

    const GLuint id = a->m_glId;
    a.Reset();
    EXPECT_TRUE(glIsTexture(id)) << "still referenced";
    // The last reference takes both the GL texture and the cache entry with it. The dotted entry
    // remains, hence one above the starting size.
    b.Reset();
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_EQ(g_textureCache->Size(), m_cacheSize + 1);

    StrongHandle<Texture> again = g_textureCache->Get(kFontSheet);
    EXPECT_EQ(again->m_refCount, 1) << "a fresh object, not the dead one";
    EXPECT_TRUE(glIsTexture(again->m_glId));
    EXPECT_EQ(again->m_width, 96);
}

TEST_F(Textures, ImagesUploadInTheirOwnFormatAndComponentCount) {
    // A 3-pixel-wide RGB image: rows of 9 bytes, not a multiple of four.
    TempFile bmp("velm_tex_rgb.bmp");
    // The first three pixels are the bottom row. The last pixel has three different channel
    // values, so swapped channels show up there too.
    const std::vector<Rgb> pixels = {{255, 0, 0},   {0, 255, 0}, {0, 0, 255},
                                     {255, 255, 0}, {0, 0, 0},   {10, 20, 30}};
    WriteBmp(bmp.path, 3, 2, pixels);
    TempFile tga("velm_tex_rgba.tga");
    // Four different alpha values, so a lost or constant alpha channel cannot pass.
    const std::vector<unsigned char> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};
    WriteTga(tga.path, 2, 2, rgba);

    StrongHandle<Texture> rgbTex = g_textureCache->Get(bmp.path);
    EXPECT_EQ(rgbTex->m_width, 3);
    EXPECT_EQ(rgbTex->m_height, 2);
    // Three components: no alpha channel in the texture.
    EXPECT_EQ(LevelParam(rgbTex->m_glId, GL_TEXTURE_ALPHA_SIZE), 0);
    EXPECT_GT(LevelParam(rgbTex->m_glId, GL_TEXTURE_RED_SIZE), 0);
    std::vector<unsigned char> texels = Texels(rgbTex->m_glId, GL_RGB, 3 * 6);
    // Whatever the row order DevIL gives, every row must hold its own
    // colours in the right channels (BGR data passed as GL_BGR).
    std::vector<unsigned char> bottom, top;
    for (int i = 0; i < 3; ++i) {
        bottom.insert(bottom.end(), {pixels[i].r, pixels[i].g, pixels[i].b});
        top.insert(top.end(), {pixels[3 + i].r, pixels[3 + i].g, pixels[3 + i].b});
    }
    std::vector<unsigned char> row0(texels.begin(), texels.begin() + 9), row1(texels.begin() + 9, texels.end());
    // Both row orders are accepted, but each row must match exactly. Wrong row alignment on upload
    // would shift the second row and fail in either order.
    EXPECT_TRUE((row0 == bottom && row1 == top) || (row0 == top && row1 == bottom));

    StrongHandle<Texture> rgbaTex = g_textureCache->Get(tga.path);
    EXPECT_GT(LevelParam(rgbaTex->m_glId, GL_TEXTURE_ALPHA_SIZE), 0) << "four components";
    std::vector<unsigned char> t4 = Texels(rgbaTex->m_glId, GL_RGBA, 16);
    std::vector<unsigned char> r0(t4.begin(), t4.begin() + 8), r1(t4.begin() + 8, t4.end());
    std::vector<unsigned char> e0(rgba.begin(), rgba.begin() + 8), e1(rgba.begin() + 8, rgba.end());
    EXPECT_TRUE((r0 == e0 && r1 == e1) || (r0 == e1 && r1 == e0));

    // Loaded textures repeat and filter linearly.
    EXPECT_EQ(TexParam(rgbaTex->m_glId, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParam(rgbaTex->m_glId, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

TEST_F(Textures, PaletteImagesArriveAsTheColoursTheyName) {
    TempFile bmp("velm_tex_palette.bmp");
    // The indices 1, 0, 2 name blue, red, green. They differ from the palette's own order, so
    // uploading the palette in sequence would not pass. With one row, the row order does not
    // matter.
    WritePaletteBmp(bmp.path, {{255, 0, 0}, {0, 0, 255}, {0, 200, 0}}, {1, 0, 2});
    StrongHandle<Texture> t = g_textureCache->Get(bmp.path);
    ASSERT_EQ(t->m_width, 3);
    std::vector<unsigned char> texels = Texels(t->m_glId, GL_RGB, 9);
    EXPECT_EQ(texels, (std::vector<unsigned char>{0, 0, 255, 255, 0, 0, 0, 200, 0}));
}

TEST_F(Textures, MissingImageIsCachedEmptyWithoutAnError) {
    StrongHandle<Texture> t = g_textureCache->Get("no/such/image.png");
    EXPECT_TRUE(t->m_cached);
    EXPECT_EQ(t->m_width, 0);
    EXPECT_EQ(t->m_height, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The failed load keeps its entry while t holds it, so asking again gives the same empty
    // texture rather than a second one.
    EXPECT_EQ(g_textureCache->Get("no/such/image.png").Get(), t.Get());
}

TEST_F(Textures, BindAndUnbindFollowTheUnit) {
    StrongHandle<Texture> t(Texture::CreateEmpty(4, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
    // GL keeps the binding and the GL_TEXTURE_2D switch per unit, so Bind has to select unit 2
    // before changing either.
    t->Bind(2);
    EXPECT_EQ(t->m_boundUnit, 2);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE2);
    EXPECT_EQ(static_cast<GLuint>(bound), t->m_glId);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "enabled on its own unit";
    // Moving away by hand means the Unbind below cannot rely on the active unit; it has to go back
    // to the one remembered in m_boundUnit.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "not on the unit active before";

    t->Unbind();
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE2) << "the unit stays active";
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(t->m_boundUnit, -1);

    // Unbind of a texture that was never bound stays on the active unit.
    glActiveTexture(GL_TEXTURE1);
    // m_boundUnit is -1 here. Selecting GL_TEXTURE0 + m_boundUnit would name an invalid unit and
    // raise the GL error checked for below.
    t->Unbind();
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Textures, SubImageReplacesARectangleAndUnbinds) {
    StrongHandle<Texture> t(Texture::CreateEmpty(4, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
    // All 64 bytes (4 * 4 texels of 4 bytes) get a known value first, so the texels around the
    // patch can be checked too.
    std::vector<unsigned char> zero(64, 0);
    t->UpdateSubImage(zero.data(), 4, 4, 0, 0);
    const unsigned char patch[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Width and height come before the x and y offset: a 2x2 patch at (1, 2) covers columns 1 to 2
    // and rows 2 to 3.
    t->UpdateSubImage(patch, 2, 2, 1, 2);
    EXPECT_EQ(t->m_boundUnit, -1);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    std::vector<unsigned char> texels = Texels(t->m_glId, GL_RGBA, 64);
    // Rows are 4 texels wide: (1, 2) is texel 2 * 4 + 1 = 9, so its bytes start at 36.
    auto at = [&](int x, int y) { return &texels[static_cast<size_t>((y * 4 + x) * 4)]; };
    EXPECT_EQ(at(1, 2)[0], 1);
    EXPECT_EQ(at(2, 2)[0], 5);
    EXPECT_EQ(at(1, 3)[0], 9);
    EXPECT_EQ(at(2, 3)[3], 16);
    // Neighbours to the left, right and below in row number keep their zeros, so the patch neither
    // spilled over nor landed shifted.
    EXPECT_EQ(at(0, 2)[0], 0);
    EXPECT_EQ(at(3, 3)[0], 0);
    EXPECT_EQ(at(1, 1)[0], 0);
}

TEST_F(Textures, TextureOutlivingTheCacheDiesQuietly) {
    // The shared cache is set aside and a private one destroyed in its place, so other tests keep
    // theirs. The pointer must be put back before TearDown, which reads the size through it.
    TextureCache* shared = g_textureCache;
    g_textureCache = new TextureCache();
    StrongHandle<Texture> t = g_textureCache->Get(kFontSheet);
    DestroyTextureCache();
    // Destroying the cache clears the flag on textures still alive; they no longer count as cached
    // when their last reference goes.
    EXPECT_FALSE(t->m_cached);
    t.Reset();  // must not reach the deleted cache
    g_textureCache = shared;
}

// What scripts' collector is told a texture holds: level 0 at four bytes a
// texel, made or loaded; nothing for a size that was refused.
TEST_F(Textures, NativeBytesAreLevelZeroAtFourBytesATexel) {
    // 512 * 512 * 4 is 1048576, or 1 << 20, and 100 * 50 * 4 is 20000. The refused -5x4 must give
    // 0, not the product of the size asked for.
    const struct {
        int w, h;
        size_t bytes;
    } cases[] = {{512, 512, 1 << 20}, {100, 50, 20000}, {1, 1, 4}, {0, 0, 0}, {-5, 4, 0}};
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();  // refused sizes say so
        StrongHandle<Texture> t(Texture::CreateEmpty(c.w, c.h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(t->NativeBytes(), c.bytes) << c.w << "x" << c.h;
    }
    StrongHandle<Texture> loaded = g_textureCache->Get(kFontSheet);
    // Without this, an image that failed to load would pass the next check as 0 equal to 0.
    ASSERT_GT(loaded->m_width, 0);
    EXPECT_EQ(loaded->NativeBytes(), size_t(loaded->m_width) * size_t(loaded->m_height) * 4);
}

namespace {

// A size GL cannot hold: one console line, and the texture claims no size.
TEST(TextureSizes, ImpossibleSizesAreReportedAndClaimNothing) {
    const int max = Texture::MaxSize();
    ASSERT_GE(max, 1024);
    const struct {
        // The limit holds for each side alone: max + 1 is tried once as width and once as height,
        // with a harmless 4 on the other side.
        int w, h;
    } bad[] = {{100000, 100000}, {max + 1, 4}, {4, max + 1}, {-5, 4}, {0, 0}};
    for (const auto& b : bad) {
        testing::internal::CaptureStdout();
        StrongHandle<Texture> t(Texture::CreateEmpty(b.w, b.h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(said, "Texture: cannot create a " + std::to_string(b.w) + "x" + std::to_string(b.h) +
                            " texture: sizes run from 1 to " + std::to_string(max) + "\n");
        EXPECT_EQ(t->m_width, 0);
        EXPECT_EQ(t->m_height, 0);
    }
    // The largest side that fits is still made, without a word.
    testing::internal::CaptureStdout();
    // A height of 1 tests the exact limit while asking for only max texels.
    StrongHandle<Texture> edge(Texture::CreateEmpty(max, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(edge->m_width, max);
    EXPECT_EQ(edge->m_height, 1);
}

}  // namespace
