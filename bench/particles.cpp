// Particles: update and draw of 10,000 live particles per frame in a real GL
// context (run it under Xvfb from the repository root), in nanoseconds per
// particle, next to the cost of drawing the same number of quads with
// immediate "Gfx" calls from a script.
//   tools/with-xvfb build/bin/particles [FRAMES]
// Draw times end with glFinish, so they include the (software) GPU's work.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/clock.h"
#include "gl_bench.h"
#include "render/gfx_bind.h"
#include "render/gl.h"
#include "render/particles2d.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;

namespace {

constexpr int kParticles = 10000;

float NextRandom(void*) { return static_cast<float>(std::rand()) / 32767.0f; }

const char* kScriptQuads =
    "global DrawQuads = function(n) {\n"
    "  Gfx.BeginShape(7);\n"
    "  for (i = 0; i < n; i += 1) {\n"
    "    x = (i % 100) * 10.0; y = (i / 100) * 7.0;\n"
    "    Gfx.Color(1.0, 0.5, 0.25, 0.5);\n"
    "    Gfx.Vertex(x, y); Gfx.Vertex(x + 8.0, y); Gfx.Vertex(x + 8.0, y + 8.0); Gfx.Vertex(x, y + 8.0);\n"
    "  }\n"
    "  Gfx.EndShape();\n"
    "};\n";

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    if (!OpenBenchWindow()) return 1;
    const int w = g_window->m_width, h = g_window->m_height;
    StrongHandle<ShaderProgram> program = ParticleProgram();

    // 10,000 particles that live through the whole run, spread over the window.
    StrongHandle<Particles2d> effect(new Particles2d(kParticles));
    effect->m_posVariance = {static_cast<float>(w), static_cast<float>(h)};
    effect->m_lifeSpan = 1e6f;
    effect->m_scaleStart = effect->m_scaleEnd = {4.0f, 4.0f};
    effect->m_speed = 20.0f;
    effect->m_cooldown = 1e6f;
    effect->m_cooldownTimer = 1e6f;
    const RandomSource random{NextRandom, nullptr};
    effect->Emit(kParticles, random);

    std::vector<double> update, draw, script;
    for (int f = 0; f < frames; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        int64_t t0 = CounterTicks();
        effect->Update(0.016f, random);
        int64_t t1 = CounterTicks();
        program->Begin();
        effect->Draw();
        program->End();
        glFinish();
        int64_t t2 = CounterTicks();
        update.push_back(CounterMs(t0, t1));
        draw.push_back(CounterMs(t1, t2));
        g_window->Present();
    }
    if (effect->m_count != kParticles) std::fprintf(stderr, "lost particles: %d live\n", effect->m_count);

    gmMachine machine;
    gmRegisterStandardLibraries(&machine);
    RegisterGfxLibrary(&machine);
    machine.RunText(kScriptQuads);
    gmVariable drawQuads = machine.GetGlobal("DrawQuads");
    const gmVariable n = gmVariable::Int(kParticles);
    for (int f = 0; f < frames; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        int64_t t0 = CounterTicks();
        gmThread* thread = machine.NewThread();
        if (!machine.PushCall(thread, gmVariable::Null(), drawQuads, &n, 1)) break;
        machine.Execute(thread);
        glFinish();
        script.push_back(CounterMs(t0, CounterTicks()));
        g_window->Present();
    }
    for (const std::string& e : machine.GetLog()) std::fprintf(stderr, "%s", e.c_str());

    const double perParticle = 1e6 / kParticles;  // ms per frame -> ns per particle
    std::printf("particles=%d frames=%d update_ns=%.1f draw_ns=%.1f script_gfx_quad_ns=%.1f\n", kParticles, frames,
                Median(update) * perParticle, Median(draw) * perParticle,
                script.empty() ? 0.0 : Median(script) * perParticle);
    DestroyWindow();
    return 0;
}
