#pragma once
// Ready-made immediate-mode shapes. Each is one glBegin/glEnd pair in the
// current GL state; none sets colour, normal or any other state (except the
// screen quad, which turns the depth test off). Angles are in radians.
#include "render/vec.h"

namespace velm {

// The full turn the circle family steps around: deliberately this constant,
// not 2*pi to full precision, so every caller gets the same rim points.
constexpr float kTurn = 6.283184f;
constexpr int kDefaultSegments = 32;
// Counts a script may ask for are held to what can be drawn in a frame:
// more segments than this draw nothing finer, and the loops must end.
constexpr int kMaxSegments = 65536;
// The Maya plane draws cells x cells cells: 1024 gives 1025 grid lines each way.
constexpr int kMaxMayaPlaneCells = 1024;

void DrawLine(Vec2 a, Vec2 b);
void DrawLine(Vec3 a, Vec3 b);

// Quads from (x+w, y) through (x, y), (x, y+h) to (x+w, y+h).
void DrawRect(Vec2 pos, Vec2 size);
void DrawRectWire(Vec2 pos, Vec2 size);
// Texture row uvMax.y runs along y, row uvMin.y along y + h.
void DrawRectTexCoords(Vec2 pos, Vec2 size, Vec2 uvMin = {0.0f, 0.0f}, Vec2 uvMax = {1.0f, 1.0f});

// Segment counts below 1 draw nothing; above kMaxSegments they draw kMaxSegments.
// A fan of the centre and segments+1 rim points (the last equals the first).
void DrawCircle(Vec2 centre, float radius, int segments = kDefaultSegments);
void DrawCircleWire(Vec2 centre, float radius, int segments = kDefaultSegments);
// A ring between radius - thickness/2 and radius + thickness/2.
void DrawDonut(Vec2 centre, float radius, float thickness, int segments = kDefaultSegments);
// segments line pieces from startAngle to exactly endAngle.
void DrawArc(Vec2 centre, float radius, float startAngle, float endAngle,
             int segments = kDefaultSegments);

void DrawTriangle(Vec2 a, Vec2 b, Vec2 c);
void DrawTriangle(Vec3 a, Vec3 b, Vec3 c);

// A box centred on the origin: six faces as quads, or its twelve edges.
void DrawCube(Vec3 halfSize);
void DrawCubeWire(Vec3 halfSize);

// A quad in normalised screen units (0..1, origin top-left, y down) mapped to
// device coordinates; it covers that part of the screen with identity
// matrices. Disables the depth test and leaves it so.
void DrawScreenUV(Vec2 pos = {0.0f, 0.0f}, Vec2 size = {1.0f, 1.0f});

// A unit grid of cells x cells in the plane y = 0, centred on the origin;
// cells is held to kMaxMayaPlaneCells.
void DrawMayaPlane(int cells);

// Hermite curve with end points p0, p1 and tangents m0, m1, as a line strip
// through segments+1 points from tStart to tEnd.
Vec2 HermitePoint(Vec2 p0, Vec2 m0, Vec2 p1, Vec2 m1, float t);
Vec3 HermitePoint(Vec3 p0, Vec3 m0, Vec3 p1, Vec3 m1, float t);
void DrawSpline(Vec2 p0, Vec2 m0, Vec2 p1, Vec2 m1, float tStart = 0.0f, float tEnd = 1.0f,
                int segments = kDefaultSegments);
void DrawSpline(Vec3 p0, Vec3 m0, Vec3 p1, Vec3 m1, float tStart = 0.0f, float tEnd = 1.0f,
                int segments = kDefaultSegments);

}  // namespace velm
