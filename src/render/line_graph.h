#pragma once
// The most recent values of a quantity in a ring, drawn as a polyline over a
// fixed-size panel, oldest value at the left.
#include <cstdint>
#include <vector>

#include "core/handle.h"
#include "render/vec.h"

namespace velm {

class LineGraph : public HandledObj<LineGraph> {
public:
    // maxValues is held to kMaxValues (a ring of 4 MB): every value is drawn.
    static constexpr int32_t kMaxValues = 1 << 20;
    LineGraph(float minVal, float maxVal, int32_t width, int32_t height, int32_t maxValues = 128);

    // Appends until the ring is full, then overwrites the oldest value.
    void PushVal(float v);
    // Removes the last stored element (the newest until the ring wraps).
    void PopVal();
    void Clear();

    // The polyline's points, oldest first, for the panel whose top-left
    // corner is (x, y) in a y-up space.
    std::vector<Vec2> Points(float x, float y) const;
    // The polyline in yellow, line width 1; nothing when empty.
    void Draw(float x, float y);
    // Translucent dark panel and a 4 x 4 grid of faint lines. Neither this
    // nor Draw enables blending.
    void DrawBG(float x, float y);

    float m_minVal;
    float m_maxVal;
    int32_t m_width;
    int32_t m_height;
    int32_t m_maxValues;
    int32_t m_head = 0;  // once full: index of the oldest value
    std::vector<float> m_values;
};

}  // namespace velm
