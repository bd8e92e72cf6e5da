/*
 * Draws simple shapes by sending vertices straight to OpenGL in immediate mode, so each function
 * must be called outside any other glBegin/glEnd pair. The round shapes turn a segment count into
 * an angle step and place their points through RimVertex, while the splines step a curve parameter
 * and take their points from HermitePoint. Counts are clamped before any loop or division uses
 * them. Apart from the screen quad, which goes through the renderer to switch off the depth test,
 * the functions share no changing state.
 */
#include "render/primitives.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "render/gl.h"
#include "render/renderer.h"

namespace velm {

void DrawLine(Vec2 a, Vec2 b) {
    glBegin(GL_LINES);
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, b.y);
    glEnd();
}

void DrawLine(Vec3 a, Vec3 b) {
    glBegin(GL_LINES);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
    glEnd();
}

// Walks round the perimeter, so the same four vertices serve as a filled quad and as a line loop.
// Position (0, 0) with size (2, 1) gives (2, 0), (0, 0), (0, 1), (2, 1). It must run between
// glBegin and glEnd.
static void RectVertices(Vec2 pos, Vec2 size) {
    glVertex2f(pos.x + size.x, pos.y);
    glVertex2f(pos.x, pos.y);
    glVertex2f(pos.x, pos.y + size.y);
    glVertex2f(pos.x + size.x, pos.y + size.y);
}

void DrawRect(Vec2 pos, Vec2 size) {
    glBegin(GL_QUADS);
    RectVertices(pos, size);
    glEnd();
}

void DrawRectWire(Vec2 pos, Vec2 size) {
    glBegin(GL_LINE_LOOP);
    RectVertices(pos, size);
    glEnd();
}

void DrawRectTexCoords(Vec2 pos, Vec2 size, Vec2 uvMin, Vec2 uvMax) {
    glBegin(GL_QUADS);
    glTexCoord2f(uvMax.x, uvMax.y);
    glVertex2f(pos.x + size.x, pos.y);
    glTexCoord2f(uvMin.x, uvMax.y);
    glVertex2f(pos.x, pos.y);
    glTexCoord2f(uvMin.x, uvMin.y);
    glVertex2f(pos.x, pos.y + size.y);
    glTexCoord2f(uvMax.x, uvMin.y);
    glVertex2f(pos.x + size.x, pos.y + size.y);
    glEnd();
}

// Angle 0 lies at (c.x + r, c.y), and growing angles turn from +x towards +y.
static void RimVertex(Vec2 c, float r, float angle) {
    glVertex2f(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
}

// Below one segment there is no shape to draw, and the step 1/0 would only
// send non-finite vertices to GL.
void DrawCircle(Vec2 centre, float radius, int segments) {
    if (segments < 1) return;
    segments = std::min(segments, kMaxSegments);
    const float step = kTurn / static_cast<float>(segments);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(centre.x, centre.y);
    // The extra pass at i == segments returns to the starting point and closes the fan: 4 segments
    // send 5 rim points after the centre.
    for (int i = 0; i <= segments; ++i) RimVertex(centre, radius, static_cast<float>(i) * step);
    glEnd();
}

void DrawCircleWire(Vec2 centre, float radius, int segments) {
    if (segments < 1) return;
    segments = std::min(segments, kMaxSegments);
    const float step = kTurn / static_cast<float>(segments);
    glBegin(GL_LINE_LOOP);
    // GL_LINE_LOOP draws the closing edge itself, so the starting point is not sent again as it is
    // for the fan.
    for (int i = 0; i < segments; ++i) RimVertex(centre, radius, static_cast<float>(i) * step);
    glEnd();
}

void DrawDonut(Vec2 centre, float radius, float thickness, int segments) {
    if (segments < 1) return;
    segments = std::min(segments, kMaxSegments);
    const float step = kTurn / static_cast<float>(segments);
    // The thickness is split evenly about the radius: radius 10 and thickness 4 give 8 and 12. A
    // thickness above twice the radius makes inner negative, which puts those points on the far
    // side of the centre.
    const float inner = radius - thickness * 0.5f;
    const float outer = radius + thickness * 0.5f;
    glBegin(GL_TRIANGLE_STRIP);
    // Inner and outer points must alternate for the strip to form a band. 32 segments send 66
    // vertices, which make 64 triangles.
    for (int i = 0; i <= segments; ++i) {
        float a = static_cast<float>(i) * step;
        RimVertex(centre, inner, a);
        RimVertex(centre, outer, a);
    }
    glEnd();
}

void DrawArc(Vec2 centre, float radius, float startAngle, float endAngle, int segments) {
    if (segments < 1) return;
    segments = std::min(segments, kMaxSegments);
    // An endAngle below startAngle gives a negative step, and the arc is then walked the other
    // way.
    const float step = (endAngle - startAngle) / static_cast<float>(segments);
    glBegin(GL_LINES);
    for (int i = 0; i < segments; ++i) {
        RimVertex(centre, radius, startAngle + static_cast<float>(i) * step);
        // GL_LINES takes separate pairs, so each inner point is sent twice, as the end of one
        // piece and the start of the next. Both times it comes from the same formula, which leaves
        // no gap.
        RimVertex(centre, radius, startAngle + static_cast<float>(i + 1) * step);
    }
    glEnd();
}

void DrawTriangle(Vec2 a, Vec2 b, Vec2 c) {
    glBegin(GL_TRIANGLES);
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, b.y);
    glVertex2f(c.x, c.y);
    glEnd();
}

void DrawTriangle(Vec3 a, Vec3 b, Vec3 c) {
    glBegin(GL_TRIANGLES);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
    glVertex3f(c.x, c.y, c.z);
    glEnd();
}

// The corner order shared by every face: (-,-), (-,+), (+,+), (+,-).
static const float kCorner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

void DrawCube(Vec3 h) {
    glBegin(GL_QUADS);
    // Each of the three loops fixes one axis at plus or minus its half size and runs the four
    // corners over the other two, giving two faces per axis.
    for (float sz : {1.0f, -1.0f})
        for (const auto& c : kCorner) glVertex3f(c[0] * h.x, c[1] * h.y, sz * h.z);
    for (float sx : {-1.0f, 1.0f})
        for (const auto& c : kCorner) glVertex3f(sx * h.x, c[0] * h.y, c[1] * h.z);
    for (float sy : {-1.0f, 1.0f})
        for (const auto& c : kCorner) glVertex3f(c[0] * h.x, sy * h.y, c[1] * h.z);
    glEnd();
}

void DrawCubeWire(Vec3 h) {
    glBegin(GL_LINES);
    for (float sz : {1.0f, -1.0f}) {
        for (int i = 0; i < 4; ++i) {
            const float* a = kCorner[i];
            // The modulo joins corner 3 back to corner 0. The two z faces give 8 edges this way,
            // and the loop after them adds the 4 that connect the faces.
            const float* b = kCorner[(i + 1) % 4];
            glVertex3f(a[0] * h.x, a[1] * h.y, sz * h.z);
            glVertex3f(b[0] * h.x, b[1] * h.y, sz * h.z);
        }
    }
    for (const auto& c : kCorner) {
        glVertex3f(c[0] * h.x, c[1] * h.y, -h.z);
        glVertex3f(c[0] * h.x, c[1] * h.y, h.z);
    }
    glEnd();
}

void DrawScreenUV(Vec2 pos, Vec2 size) {
    // GL does not allow capability changes between glBegin and glEnd, so this comes first. Using
    // the renderer's setter keeps its state record correct, and it needs g_renderer to exist.
    g_renderer->SetEnabled(GL_DEPTH_TEST, false);
    // Scales 0..1 to -1..1 and flips y. Position (0.5, 0) with size (0.5, 0.5) gives left 0, right
    // 1, top 1 and bottom 0, the upper right quarter.
    const float left = 2.0f * pos.x - 1.0f;
    const float right = left + 2.0f * size.x;
    const float top = 1.0f - 2.0f * pos.y;
    const float bottom = top - 2.0f * size.y;
    glBegin(GL_QUADS);
    glTexCoord2f(1, 0);
    glVertex2f(right, bottom);
    glTexCoord2f(0, 0);
    glVertex2f(left, bottom);
    glTexCoord2f(0, 1);
    glVertex2f(left, top);
    glTexCoord2f(1, 1);
    glVertex2f(right, top);
    glEnd();
}

void DrawMayaPlane(int cells) {
    cells = std::min(cells, kMaxMayaPlaneCells);
    const float nearCorner = static_cast<float>(-cells) * 0.5f;
    const float h = static_cast<float>(cells) * 0.5f;
    glBegin(GL_LINES);
    for (int i = 0; i < cells; ++i) {
        const float x = nearCorner + static_cast<float>(i);
        for (int j = 0; j < cells; ++j) {
            const float z = nearCorner + static_cast<float>(j);
            // Each cell draws only its edges on the low z and low x sides; the neighbouring cells
            // supply the others, so no inner edge is drawn twice.
            glVertex3f(x, 0, z);
            glVertex3f(x + 1, 0, z);
            glVertex3f(x, 0, z);
            glVertex3f(x, 0, z + 1);
        }
    }
    // The outer borders at x = h and z = h belong to no cell's low side and are added here. For 2
    // cells that makes 8 short lines and these 2 long ones.
    glVertex3f(h, 0, -h);
    glVertex3f(h, 0, h);
    glVertex3f(-h, 0, h);
    glVertex3f(h, 0, h);
    glEnd();
}

namespace {
struct HermiteWeights {
    float h00, h01, h10, h11;
};
// h00 and h01 weigh the end points and always add up to 1; h10 and h11 weigh the start and end
// tangents. At t = 0 only h00 is non-zero and at t = 1 only h01, so the curve meets both end
// points. At t = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
HermiteWeights Weights(float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return {2 * t3 - 3 * t2 + 1, 3 * t2 - 2 * t3, t3 - 2 * t2 + t, t3 - t2};
}
}  // namespace

Vec2 HermitePoint(Vec2 p0, Vec2 m0, Vec2 p1, Vec2 m1, float t) {
    HermiteWeights w = Weights(t);
    return {p0.x * w.h00 + p1.x * w.h01 + m0.x * w.h10 + m1.x * w.h11,
            p0.y * w.h00 + p1.y * w.h01 + m0.y * w.h10 + m1.y * w.h11};
}

Vec3 HermitePoint(Vec3 p0, Vec3 m0, Vec3 p1, Vec3 m1, float t) {
    HermiteWeights w = Weights(t);
    return {p0.x * w.h00 + p1.x * w.h01 + m0.x * w.h10 + m1.x * w.h11,
            p0.y * w.h00 + p1.y * w.h01 + m0.y * w.h10 + m1.y * w.h11,
            p0.z * w.h00 + p1.z * w.h01 + m0.z * w.h10 + m1.z * w.h11};
}

void DrawSpline(Vec2 p0, Vec2 m0, Vec2 p1, Vec2 m1, float tStart, float tEnd, int segments) {
    if (segments < 1) return;
    segments = std::min(segments, kMaxSegments);
    // The range may lie outside 0..1, where the same cubic simply continues past its end points.
    // From 0 to 1 with 4 segments, t takes 0, 0.25, 0.5, 0.75 and 1.
    const float step = (tEnd - tStart) / static_cast<float>(segments);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i <= segments; ++i) {
        Vec2 p = HermitePoint(p0, m0, p1, m1, tStart + static_cast<float>(i) * step);
        glVertex2f(p.x, p.y);
    }
    glEnd();
}

void DrawSpline(Vec3 p0, Vec3 m0, Vec3 p1, Vec3 m1, float tStart, float tEnd, int segments) {
    if (segments < 1) return;
    segments = std::min(segments, kMaxSegments);
    const float step = (tEnd - tStart) / static_cast<float>(segments);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i <= segments; ++i) {
        Vec3 p = HermitePoint(p0, m0, p1, m1, tStart + static_cast<float>(i) * step);
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
}

}  // namespace velm
