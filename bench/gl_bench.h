#pragma once
// What the GL benchmarks share: a window with the renderer behind it, set up
// for drawing in window pixels, the particle vertex program the engine's
// scripts use, and medians of per-frame timings.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error_box.h"
#include "core/handle.h"
#include "platform/window.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/shader_program.h"

namespace velm {

// The window (from common/ini/main.ini) and the renderer, an orthographic
// projection of the window's pixels; false, having said why, without a
// display. Boxes go to stderr: a benchmark never waits.
inline bool OpenBenchWindow() {
    SetErrorBoxSink([](const std::string& caption, const std::string& text) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
    CreateWindow();
    if (!g_window->m_screen) {
        std::fprintf(stderr, "no GL window (is DISPLAY set?)\n");
        return false;
    }
    CreateRenderer();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, g_window->m_width, 0, g_window->m_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return true;
}

// Particles are placed by this vertex program, as in the main script.
inline StrongHandle<ShaderProgram> ParticleProgram() {
    StrongHandle<ShaderProgram> program(new ShaderProgram());
    program->AttachVertexShader(new Shader(GL_VERTEX_SHADER, "common/shader/particles.vp"));
    program->AttachFragShader(new Shader(GL_FRAGMENT_SHADER, "common/shader/particles.fp"));
    program->Link();
    return program;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace velm
