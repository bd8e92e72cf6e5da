#pragma once
// The spine of the process: creates and destroys every engine service and
// runs the fixed-rate main loop.
#include <cstdint>

#include "core/entity.h"
#include "core/handle.h"
#include "render/line_graph.h"

namespace velm {

class Core : public BaseEntityGroup {
public:
    ~Core() override;

    void Init() override;
    void Shutdown() override;
    void Update(float dt) override;
    void Render() override;

    // Frames until Escape or the window's close button.
    void MainLoop();

    bool m_running = true;
    int32_t m_fps = 0;
    float m_updateMs = 0.0f;
    float m_renderMs = 0.0f;
    float m_gpuMs = 0.0f;  // nothing measures the GPU: stays 0
    float m_frameMs = 0.0f;
    float m_framesPerSecond = 0.0f;
    StrongHandle<LineGraph> m_renderGraph;
    StrongHandle<LineGraph> m_updateGraph;
    StrongHandle<LineGraph> m_totalGraph;
    StrongHandle<LineGraph> m_gpuGraph;

    // Frames run so far (tools and tests read it).
    uint64_t m_frameCount = 0;
    // False when Init could not make the window or start GL: the message was
    // shown, the loop must not run and the process ends with a failure.
    bool m_started = false;

    // The frame analytics graphs: 128 samples from 0 to one frame period;
    // "Main Analytics" starts closed.
    void CreateGraphs();
    // The devtools "Analytics" window with this core's figures and graphs.
    void DrawAnalytics();

private:
    // Hands every pending event to Input, then runs its per-frame update; the
    // close request or Escape going down ends the loop after this frame.
    void PollEvents();
};

}  // namespace velm
