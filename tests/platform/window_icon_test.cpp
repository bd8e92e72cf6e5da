/*
 * Checks BuildIconMask, which turns icon pixels into a one-bit-per-pixel mask: a set bit is
 * opaque, and exact magenta gives a clear one. The tests feed it made-up pixels, pixel data that
 * ends early and the shipped icon, then look at the 128 mask bytes, enough for 32 x 32 pixels.
 */
#include "platform/window_icon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using velm::BuildIconMask;

namespace {

std::vector<uint8_t> Pixels(int bpp, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(velm::kIconPixels * bpp, 0);
    for (int i = 0; i < velm::kIconPixels; ++i) {
        // SDL's 24-bit BMP surfaces hold blue, green, red.
        px[i * bpp] = b;
        px[i * bpp + 1] = g;
        px[i * bpp + 2] = r;
    }
    return px;
}

TEST(IconMask, MagentaIsTransparentAndBitsAreMsbFirst) {
    auto px = Pixels(3, 255, 0, 255);
    // Pixel 0 and pixel 9 opaque.
    px[0] = 1;
    // Pixel 9 is the second bit of byte 1, counted from the top, hence 0x40.
    px[9 * 3 + 1] = 1;
    uint8_t mask[128];
    BuildIconMask(px.data(), 3, static_cast<long>(px.size()), mask);
    EXPECT_EQ(mask[0], 0x80);
    EXPECT_EQ(mask[1], 0x40);
    for (int i = 2; i < 128; ++i) EXPECT_EQ(mask[i], 0) << i;
}

TEST(IconMask, NearMagentaIsOpaque) {
    auto px = Pixels(3, 254, 0, 255);
    uint8_t mask[128];
    BuildIconMask(px.data(), 3, static_cast<long>(px.size()), mask);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(mask[i], 0xFF) << i;
}

TEST(IconMask, OnlyTheFirstThreeBytesOfWiderPixelsCount) {
    auto px = Pixels(4, 255, 0, 255);
    for (int i = 0; i < velm::kIconPixels; ++i) px[i * 4 + 3] = 0x77;
    uint8_t mask[128];
    BuildIconMask(px.data(), 4, static_cast<long>(px.size()), mask);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(mask[i], 0) << i;
}

TEST(IconMask, ShortPixelDataStaysInside) {
    auto px = Pixels(3, 0, 0, 0);
    uint8_t mask[128];
    BuildIconMask(px.data(), 3, 3 * 10, mask);  // only ten pixels present
    EXPECT_EQ(mask[0], 0xFF);
    // Pixels 8 and 9 set the top two bits. Pixels past the end of the data stay transparent.
    EXPECT_EQ(mask[1], 0xC0);
    EXPECT_EQ(mask[2], 0);
}

TEST(IconMask, ShippedIconHasTransparentCornersAndOpaqueCentre) {
    // A relative path, so the test has to run from the folder that holds common.
    FILE* f = std::fopen("common/img/icon.bmp", "rb");
    ASSERT_NE(f, nullptr);
    // Rows of 32 * 3 = 96 bytes are already a multiple of four, so the BMP has no row padding.
    std::vector<uint8_t> file(54 + 32 * 32 * 3);
    ASSERT_EQ(std::fread(file.data(), 1, file.size(), f), file.size());
    std::fclose(f);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[28], 24);  // bits per pixel
    uint8_t mask[128];
    BuildIconMask(file.data() + 54, 3, 32 * 32 * 3, mask);
    EXPECT_EQ(mask[0] & 0x80, 0);           // corner pixel 0
    EXPECT_EQ(mask[127] & 0x01, 0);         // corner pixel 1023
    // A row is 4 bytes, so row 16 starts at byte 64, and column 16 is the top bit of its third
    // byte.
    EXPECT_NE(mask[16 * 4 + 2] & 0x80, 0);  // pixel (16, 16)
}

}  // namespace
