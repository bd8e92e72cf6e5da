#pragma once
// Plain float vectors for the drawing code: the same layout as a script's
// v2 and v3 values, so a binding can pass them through unchanged.

namespace velm {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

}  // namespace velm
