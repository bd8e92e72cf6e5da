/*
 * Copies a vector into a three-float array, runs the script library's conversion on it and packs
 * the result back.
 */
#include "gui/color_convert.h"

#include "script/lib/color.h"

namespace velm {

Vec3 RgbToHsv(Vec3 c) {
    const float rgb[3] = {c.x, c.y, c.z};
    float hsv[3];
    gmRGBtoHSV(rgb, hsv);
    return {hsv[0], hsv[1], hsv[2]};
}

Vec3 HsvToRgb(Vec3 c) {
    const float hsv[3] = {c.x, c.y, c.z};
    float rgb[3];
    gmHSVtoRGB(hsv, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

}  // namespace velm
