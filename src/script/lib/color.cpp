/*
 * Converts colours between RGB and HSV with the hue in radians, splitting the hue circle into six
 * sectors of 60 degrees. Both directions scale by the same kPi.
 */
#include "script/lib/color.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159f;
}  // namespace

void gmHSVtoRGB(const float a_hsv[3], float a_rgb[3]) {
  const float f = a_hsv[0] * 180.0f / kPi / 60.0f;  // the sector, 0..6
  const float c = a_hsv[2] * a_hsv[1];
  // The middle channel rises from 0 to c in even sectors and falls back in odd ones: f = 1.5 gives
  // x = c * 0.5.
  const float x = c * (1.0f - std::fabs(std::fmod(f, 2.0f) - 1.0f));
  float r = 0.0f, g = 0.0f, b = 0.0f;
  if (f >= 0.0f && f < 1.0f) {
    r = c, g = x;
  } else if (f >= 1.0f && f < 2.0f) {
    r = x, g = c;
  } else if (f >= 2.0f && f < 3.0f) {
    g = c, b = x;
  } else if (f >= 3.0f && f < 4.0f) {
    g = x, b = c;
  } else if (f >= 4.0f && f < 5.0f) {
    r = x, b = c;
  } else if (f >= 5.0f && f < 6.0f) {
    r = c, b = x;
  }
  const float m = a_hsv[2] - c;
  a_rgb[0] = r + m;
  a_rgb[1] = g + m;
  a_rgb[2] = b + m;
}

void gmRGBtoHSV(const float a_rgb[3], float a_hsv[3]) {
  const float r = a_rgb[0], g = a_rgb[1], b = a_rgb[2];
  const float mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const float mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const float d = mx - mn;
  float h = 0.0f, s = 0.0f;
  // Equal channels leave hue and saturation at 0, which also keeps black from dividing by a zero
  // mx.
  if (d != 0.0f) {
    s = d / mx;
    if (r == mx) {
      h = (g - b) / d;
      if (h < 0.0f) h += 6.0f;
    } else if (g == mx) {
      h = (b - r) / d + 2.0f;
    } else {
      h = (r - g) / d + 4.0f;
    }
    h = h * 60.0f * kPi / 180.0f;
  }
  a_hsv[0] = h;
  a_hsv[1] = s;
  a_hsv[2] = mx;
}
