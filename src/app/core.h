#pragma once
// The spine of the process: creates and destroys every engine service and
// runs the fixed-rate main loop.
#include <cstdint>
#include <memory>

#include "app/launch_options.h"
#include "core/entity.h"
#include "core/handle.h"
#include "render/line_graph.h"

namespace velm {

class InputPlayer;
class InputRecorder;

class Core : public BaseEntityGroup {
public:
    // No options: the engine's own main script, as always.
    explicit Core(LaunchOptions options = LaunchOptions());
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
    // What the process ends with: 0, or 1 when a run that must end on its
    // own (a capture, a piece without a display to fix it) met a script
    // error, or its picture or recording could not be written.
    int m_exitStatus = 0;
    LaunchOptions m_options;

    // The frame analytics graphs: 128 samples from 0 to one frame period;
    // "Main Analytics" starts closed.
    void CreateGraphs();
    // The devtools "Analytics" window with this core's figures and graphs.
    void DrawAnalytics();

private:
    // Hands every pending event to Input, then runs its per-frame update; the
    // close request or Escape going down ends the loop after this frame.
    void PollEvents();
    // The parts of a run the command line asks for (piece, watch, fixed
    // step, record or replay); nothing when there are no options.
    bool ApplyLaunchOptions();
    // At the end of the last frame, before it is shown: its picture.
    void SaveScreenshot();
    bool LastFrame() const;

    std::unique_ptr<InputRecorder> m_recorder;
    std::unique_ptr<InputPlayer> m_player;
};

}  // namespace velm
