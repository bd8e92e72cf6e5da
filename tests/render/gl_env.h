#pragma once
// Shared helpers of the GL tests: one SDL window with its GL context per
// process (the window, renderer and texture cache are created once), a
// screen-space camera, and GL feedback capture of what a draw call emits.
#include <functional>
#include <vector>

#include "render/gl.h"

namespace velm_test {

// Window size in pixels (from the repository's settings file).
int WindowWidth();
int WindowHeight();

struct FbVertex {
    float x, y, z;     // window coordinates
    float r, g, b, a;  // colour
    float s, t;        // texture coordinate
};

struct FbPrimitive {
    GLenum kind;  // GL_POINT_TOKEN, GL_LINE_TOKEN (line resets too), GL_POLYGON_TOKEN
                  // or a pixel token
    std::vector<FbVertex> v;
};

// Runs draw in GL_FEEDBACK mode and returns the primitives GL produced.
// Polygons arrive as triangles.
std::vector<FbPrimitive> Capture(const std::function<void()>& draw);

// Count of the primitives of one kind.
int CountOf(const std::vector<FbPrimitive>& prims, GLenum kind);

// Clears the back buffer to black and resets the matrices, the viewport and
// the usual state the tests change.
void ResetState();

// Pushes a projection mapping window pixels 1:1 (origin bottom-left) and
// pops it again at scope exit.
struct ScreenSpace {
    ScreenSpace();
    ~ScreenSpace();
};

// RGBA of one back-buffer pixel.
struct Rgba {
    int r, g, b, a;
};
Rgba ReadPixel(int x, int y);

// A 4 x 4 matrix as GL stores it, column-major.
struct Mat4 {
    float m[16];
};
Mat4 GetMatrix(GLenum which);  // GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX
Mat4 Multiply(const Mat4& a, const Mat4& b);
Mat4 Identity();

}  // namespace velm_test
