#pragma once
#include <cstdint>

namespace velm {

// The icon is 32 x 32 pixels; magenta (0xFF00FF) pixels are transparent.
constexpr int kIconPixels = 32 * 32;
constexpr uint32_t kIconTransparent = 0xFF00FF;

// Builds the 128-byte SDL icon mask from packed pixels of `bytesPerPixel`
// bytes (the colour is b0 + b1*256 + b2*65536). Bit i is byte i/8, bit
// 7 - i%8; a set bit is opaque. Pixels past `dataSize` stay transparent.
void BuildIconMask(const uint8_t* pixels, int bytesPerPixel, long dataSize, uint8_t mask[kIconPixels / 8]);

// Loads common/img/icon.bmp and sets it as the window icon; a missing or
// unreadable file leaves the window without one.
void SetWindowIcon(const char* path);

}  // namespace velm
