// color.h - HSV and RGB conversions with the hue in radians (the library's
// own pi, 3.14159), shared by the math library's "HSVtoRGB"/"RGBtoHSV" and
// the GUI's colour sliders so both give the same colours to the bit.
#pragma once

// (hue radians, saturation, value) -> (r, g, b); a hue outside 0..2pi gives
// grey at v - v * s.
void gmHSVtoRGB(const float a_hsv[3], float a_rgb[3]);
// (r, g, b) -> (hue radians, saturation, value).
void gmRGBtoHSV(const float a_rgb[3], float a_hsv[3]);
