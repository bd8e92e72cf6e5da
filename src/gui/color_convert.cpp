#include "gui/color_convert.h"

#include <cmath>

namespace velm {

namespace {
// Degrees to radians with the library's own pi.
constexpr float kPi = 3.14159f;
}  // namespace

Vec3 RgbToHsv(Vec3 c) {
    const float mx = c.x > c.y ? (c.x > c.z ? c.x : c.z) : (c.y > c.z ? c.y : c.z);
    const float mn = c.x < c.y ? (c.x < c.z ? c.x : c.z) : (c.y < c.z ? c.y : c.z);
    const float d = mx - mn;
    float h = 0.0f, s = 0.0f;
    if (d != 0.0f) {
        s = d / mx;
        if (c.x == mx) {
            h = (c.y - c.z) / d;
            if (h < 0.0f) h += 6.0f;
        } else if (c.y == mx) {
            h = (c.z - c.x) / d + 2.0f;
        } else {
            h = (c.x - c.y) / d + 4.0f;
        }
        h = h * 60.0f * kPi / 180.0f;
    }
    return {h, s, mx};
}

Vec3 HsvToRgb(Vec3 hsv) {
    const float f = hsv.x * 180.0f / kPi / 60.0f;  // the sector, 0..6
    const float c = hsv.z * hsv.y;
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
    const float m = hsv.z - c;
    return {r + m, g + m, b + m};
}

}  // namespace velm
