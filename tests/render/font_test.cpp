// The GUI font sheet laid out as quads, its glyph rectangles, and the
// pixels the glyphs light.
#include "render/font.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gl_env.h"
#include "render/texture_cache.h"

using namespace velm;
using namespace velm_test;

namespace {

const char* kSheet = "common/img/font/droid_6x13.png";

class Fonts : public ::testing::Test {
protected:
    // ResetState comes first so that errors and state left by an earlier test do not reach this
    // one. Loading here also means every test in the fixture starts with the sheet already in the
    // texture cache.
    void SetUp() override {
        ResetState();
        m_font.Load(kSheet, 6, 13);
    }
    Font m_font;
};

struct Box {
    float x0, x1, y0, y1, s0, s1, t0, t1;
};

// The bounding box of positions and texture coordinates of triangles.
Box Bounds(const std::vector<FbPrimitive>& tris) {
    // The box starts inside out, so the first vertex replaces both ends of each range. An empty
    // list would leave it that way.
    Box b{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
    for (const auto& p : tris)
        for (const auto& v : p.v) {
            b.x0 = std::min(b.x0, v.x), b.x1 = std::max(b.x1, v.x);
            b.y0 = std::min(b.y0, v.y), b.y1 = std::max(b.y1, v.y);
            b.s0 = std::min(b.s0, v.s), b.s1 = std::max(b.s1, v.s);
            b.t0 = std::min(b.t0, v.t), b.t1 = std::max(b.t1, v.t);
        }
    return b;
}

}  // namespace

TEST_F(Fonts, SheetGivesGlyphStepsOfOneCell) {
    ASSERT_TRUE(m_font.m_texture);
    EXPECT_EQ(m_font.m_texture->m_width, 96);
    EXPECT_EQ(m_font.m_texture->m_height, 208);
    // The sheet holds 96 / 6 = 16 columns and 208 / 13 = 16 rows, one cell per byte value, so both
    // steps are 1/16. 65 = 4 * 16 + 1 gives row 4, column 1.
    EXPECT_FLOAT_EQ(m_font.m_uStep, 6.0f / 96.0f);
    EXPECT_FLOAT_EQ(m_font.m_vStep, 13.0f / 208.0f);
    // 'A' is byte 65: column 1, row 4.
    EXPECT_FLOAT_EQ(m_font.GlyphOrigin('A').x, 1 * 6.0f / 96.0f);
    EXPECT_FLOAT_EQ(m_font.GlyphOrigin('A').y, 4 * 13.0f / 208.0f);
    // Bytes above 127 are glyphs too, not negative indices.
    EXPECT_FLOAT_EQ(m_font.GlyphOrigin(0xFF).x, 15 * 6.0f / 96.0f);
    // 255 = 15 * 16 + 15, the last cell of the sheet.
    EXPECT_FLOAT_EQ(m_font.GlyphOrigin(0xFF).y, 15 * 13.0f / 208.0f);
}

TEST_F(Fonts, TextSizeIsBytesTimesCellWidth) {
    struct Case {
        std::string text;
        // Width counts bytes, not characters or lines: the newline and tab take a cell each (4 * 6
        // = 24), and a two-byte UTF-8 character takes two (12). Height stays one cell even for
        // empty text.
        float w;
    } cases[] = {{"hello", 30}, {"", 0}, {"a\nb\t", 24}, {"\xC3\xA9", 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_font.GetTextDimen(c.text).x, c.w) << c.text;
        EXPECT_EQ(m_font.GetTextDimen(c.text).y, 13.0f);
    }
}

TEST_F(Fonts, PrintLaysOutOneQuadPerByteHangingBelowY) {
    // Feedback reports window coordinates. This projection makes them equal to the units given to
    // Print, so the numbers can be compared directly.
    ScreenSpace cam;
    auto prims = Capture([&] { m_font.Print("AB", 10, 100); });
    ASSERT_EQ(prims.size(), 4u);  // two quads, two triangles each
    const float u = 6.0f / 96.0f, v = 13.0f / 208.0f;
    struct Glyph {
        float x0, x1, col, row;
    } glyphs[] = {{10, 16, 1, 4}, {16, 22, 2, 4}};
    for (int g = 0; g < 2; ++g) {
        // Glyph g owns triangles 2g and 2g + 1, which relies on GL reporting primitives in drawing
        // order.
        Box b = Bounds({prims[2 * g], prims[2 * g + 1]});
        EXPECT_NEAR(b.x0, glyphs[g].x0, 1e-3) << g;
        EXPECT_NEAR(b.x1, glyphs[g].x1, 1e-3) << g;
        // The y passed in is the top edge of the text, so the cell reaches down to 100 - 13 = 87.
        EXPECT_NEAR(b.y0, 87, 1e-3) << g;
        EXPECT_NEAR(b.y1, 100, 1e-3) << g;
        EXPECT_NEAR(b.s0, glyphs[g].col * u, 1e-5) << g;
        EXPECT_NEAR(b.s1, (glyphs[g].col + 1) * u, 1e-5) << g;
        EXPECT_NEAR(b.t0, glyphs[g].row * v, 1e-5) << g;
        EXPECT_NEAR(b.t1, (glyphs[g].row + 1) * v, 1e-5) << g;
        // The glyph's v origin sits at the top edge of its quad.
        for (const auto& p : {prims[2 * g], prims[2 * g + 1]})
            for (const auto& vert : p.v)
                EXPECT_NEAR(vert.t, std::fabs(vert.y - 100) < 1e-3 ? b.t0 : b.t1, 1e-5);
    }
}

TEST_F(Fonts, PrintBindsNearestAndUnbindsEvenForEmptyText) {
    // Empty text emits no quads but must still leave the texture state as a drawn string does.
    for (const char* text : {"", "x"}) {
        // Starting from unit 3 shows that Print selects unit 0 itself.
        glActiveTexture(GL_TEXTURE3);
        ScreenSpace cam;
        auto prims = Capture([&] { m_font.Print(text, 0, 50); });
        EXPECT_EQ(prims.size(), text[0] ? 2u : 0u);
        GLint active = 0, bound = -1;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(active, GL_TEXTURE0);
        EXPECT_EQ(bound, 0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(m_font.m_texture->m_boundUnit, -1);
        // glIsEnabled answers for the active unit only, so unit 3 has to be selected again to be
        // checked.
        glActiveTexture(GL_TEXTURE3);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "the unit active before is left alone";
        // ResetState does not set the active unit, so it is put back here for the tests that
        // follow.
        glActiveTexture(GL_TEXTURE0);
        GLint filter = 0;
        // Filters belong to the texture object, so the sheet is bound again just to read them.
        glBindTexture(GL_TEXTURE_2D, m_font.m_texture->m_glId);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_NEAREST);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

TEST_F(Fonts, GlyphsStandUprightOnScreen) {
    // The sheet's ink is opaque white on transparent black, so without
    // blending a glyph shows as white pixels inside its black cell.
    ScreenSpace cam;
    glColor3f(1, 1, 1);
    glActiveTexture(GL_TEXTURE2);  // Print must texture through unit 0 anyway
    m_font.Print("_^|", 100, 200);  // cells x 100-106, 106-112, 112-118; y 187-200
    // Lists, from the bottom up, the rows of the cell with at least one lit pixel between x0 and
    // x1, x1 excluded.
    auto litRows = [](int x0, int x1) {
        std::vector<int> rows;
        for (int y = 187; y < 200; ++y) {
            bool lit = false;
            for (int x = x0; x < x1; ++x) lit = lit || ReadPixel(x, y).r > 128;
            if (lit) rows.push_back(y);
        }
        return rows;
    };
    auto underscore = litRows(100, 106);
    auto caret = litRows(106, 112);
    auto bar = litRows(112, 118);
    ASSERT_FALSE(underscore.empty());
    ASSERT_FALSE(caret.empty());
    // The underscore sits low in its cell, the caret high; a bar is tall.
    EXPECT_LT(underscore.back(), 191);
    // Rows ascend, so back() is the highest lit row and front() the lowest. The underscore must
    // stay within rows 187 to 190 and the caret within 195 to 199; an upside-down glyph would fail
    // both.
    EXPECT_GT(caret.front(), 194);
    EXPECT_GE(bar.size(), 9u);
    // Nothing is drawn outside the three cells.
    EXPECT_EQ(ReadPixel(99, 195).r, 0);
    // The last cell covers x 112 to 117, so 118 is the first column past it.
    EXPECT_EQ(ReadPixel(118, 195).r, 0);
    EXPECT_EQ(ReadPixel(103, 201).r, 0);
}

TEST_F(Fonts, MissingSheetDrawsNothingAndDoesNotDivideByZero) {
    Font f;
    f.Load("no/such/font.png", 6, 13);
    // With no sheet there is no size to divide by, and the steps stay 0 instead of becoming
    // infinite.
    EXPECT_EQ(f.m_uStep, 0.0f);
    EXPECT_EQ(f.m_vStep, 0.0f);
    ScreenSpace cam;
    EXPECT_TRUE(Capture([&] { f.Print("abc", 10, 10); }).empty());
    // Measuring needs the cell size alone: 3 * 6 = 18 without a texture.
    EXPECT_EQ(f.GetTextDimen("abc").x, 18.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(Fonts, LoadingAnotherSheetReleasesTheFirst) {
    // This count already includes the sheet held by the fixture's font.
    const size_t before = g_textureCache->Size();
    Font f;
    f.Load("no/such/font.png", 6, 13);
    // A sheet that cannot be read still takes a cache entry.
    EXPECT_EQ(g_textureCache->Size(), before + 1);
    f.Load(kSheet, 6, 13);
    // The good sheet is already cached and adds nothing, while the missing one's entry goes, so
    // the count falls back by one.
    EXPECT_EQ(g_textureCache->Size(), before) << "the first sheet was released";
    EXPECT_EQ(f.m_texture.Get(), m_font.m_texture.Get()) << "shared through the cache";
}
