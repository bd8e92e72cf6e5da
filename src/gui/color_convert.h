#pragma once
// Colour conversions of the HSV colour slider, on the renderer's vectors:
// the math library's own "RGBtoHSV" and "HSVtoRGB" (script/lib/color.h), hue
// in radians.
#include "render/vec.h"

namespace velm {

// The hue slider's range: the full turn less 0.01.
constexpr float kHueRange = 6.273184f;

// (r, g, b) -> (hue radians, saturation, value).
Vec3 RgbToHsv(Vec3 rgb);
// (hue radians, saturation, value) -> (r, g, b); a hue outside 0..2pi gives
// grey at v - v * s.
Vec3 HsvToRgb(Vec3 hsv);

}  // namespace velm
