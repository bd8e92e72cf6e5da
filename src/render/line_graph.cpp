/*
 * Stores pushed values in a ring and draws them as a line strip. PushVal fills the ring and then
 * overwrites at m_head, Points unrolls it from m_head into vertices, and Draw sends those to GL.
 * (x, y) is the top-left corner, with the graph reaching down to y - height. DrawBG is separate
 * and belongs before Draw.
 */
#include "render/line_graph.h"

#include <algorithm>

#include "render/gl.h"
#include "render/primitives.h"
#include "render/renderer.h"

namespace velm {

LineGraph::LineGraph(float minVal, float maxVal, int32_t width, int32_t height, int32_t maxValues)
    : m_minVal(minVal),
      m_maxVal(maxVal),
      m_width(width),
      m_height(height),
      m_maxValues(maxValues < kMaxValues ? maxValues : kMaxValues) {
    // A negative capacity cast to size_t would ask for an enormous block.
    if (m_maxValues > 0) m_values.reserve(static_cast<size_t>(m_maxValues));
}

void LineGraph::PushVal(float v) {
    // A ring of no capacity keeps nothing (and never takes a modulo by 0).
    if (m_maxValues <= 0) return;
    if (static_cast<int32_t>(m_values.size()) < m_maxValues) {
        m_values.push_back(v);
        return;
    }
    // When full, m_head marks the oldest value: with capacity 3, pushing 1, 2, 3, 4 stores 4, 2, 3
    // and moves m_head to 1, so Points starts at 2.
    m_values[static_cast<size_t>(m_head)] = v;
    m_head = (m_head + 1) % m_maxValues;
}

void LineGraph::PopVal() {
    if (!m_values.empty()) m_values.pop_back();
}

void LineGraph::Clear() {
    m_head = 0;
    m_values.clear();
}

std::vector<Vec2> LineGraph::Points(float x, float y) const {
    std::vector<Vec2> points;
    const int32_t n = static_cast<int32_t>(m_values.size());
    if (n == 0) return points;
    points.reserve(m_values.size());
    // Spacing follows the capacity, not the count: 25 of 100 values at width 200 end at x + 48.
    const float step = 1.0f / static_cast<float>(m_maxValues);
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    const float bottom = y - h;
    const float range = m_maxVal - m_minVal;
    // Values outside the range are not clamped and land outside the box.
    auto height = [&](float v) {
        // An empty range has no scale: draw a flat line across the middle
        // rather than non-finite vertices.
        return range != 0.0f ? bottom + ((v - m_minVal) / range) * h : bottom + 0.5f * h;
    };
    // After a PopVal on a wrapped ring head may point past the end.
    const int32_t head = std::min(m_head, n);
    for (int32_t i = head; i < n; ++i)
        points.push_back({x + static_cast<float>(i - head) * step * w, height(m_values[i])});
    for (int32_t j = 0; j < std::min(m_head, n); ++j)
        points.push_back({x + static_cast<float>(n + j - head) * step * w, height(m_values[j])});
    return points;
}

void LineGraph::Draw(float x, float y) {
    if (m_values.empty()) return;
    glColor3f(1, 1, 0);
    g_renderer->SetLineWidth(1);
    glBegin(GL_LINE_STRIP);
    for (const Vec2& p : Points(x, y)) glVertex2f(p.x, p.y);
    glEnd();
}

void LineGraph::DrawBG(float x, float y) {
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    glColor4f(0.2f, 0.2f, 0.2f, 0.8f);
    DrawRect({x, y - h}, {w, h});
    glColor4f(1, 1, 1, 0.1f);
    for (int i = 0; i <= 4; ++i) {
        const float f = static_cast<float>(i) * 0.25f;
        DrawLine(Vec2{x + f * w, y - h}, Vec2{x + f * w, y});
        DrawLine(Vec2{x, y - h + f * h}, Vec2{x + w, y - h + f * h});
    }
}

}  // namespace velm
