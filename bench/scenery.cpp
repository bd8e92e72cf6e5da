// The game's scenery per frame in a real GL context (run it under Xvfb from
// the repository root): update and draw of the main script's set — one tree,
// two buds, an island of radius (190, 30) — with wind every frame and a
// moving touch through the tree's crown and the grass, in microseconds: the
// tree's branches and tips, the buds, the island, and the particles both
// throw (drawn through the particle vertex program) apart. Then the night
// sky (SkyScenery below): its draws apart, and their sum. Then the sea:
// Waves' update (the direct Fourier sum) and draw, and one WaterRipples step
// (a full-target pass over half-float states) per frame at the window's
// width and its height times 1, 0.5 and 0.25, with a touch every few frames.
//   tools/with-xvfb build/bin/scenery [FRAMES]
// Draw times end with glFinish, so they include the (software) GPU's work.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "gl_bench.h"
#include "game/aurora.h"
#include "game/island.h"
#include "game/lantern.h"
#include "game/scenery_random.h"
#include "game/stars.h"
#include "game/tree.h"
#include "game/tree_bud.h"
#include "game/water_ripples.h"
#include "game/waves.h"
#include "render/gl.h"
#include "script/machine.h"

using namespace velm;

namespace {

struct Times {
    std::vector<double> update, draw;
    void Print(const char* name) const {
        std::printf("%-10s update_us=%8.1f draw_us=%8.1f\n", name, Median(update) * 1000.0, Median(draw) * 1000.0);
    }
};

// The night sky over the scenery: an aurora ribbon across the window's upper
// part (alpha-blended), a field of stars spread by the game's star program,
// and lanterns. None of them changes after construction, so a frame is their
// draws alone.
class SkyScenery {
public:
    static constexpr int32_t kStars = 2000;
    static constexpr int kLanterns = 6;

    explicit SkyScenery(const SceneryRandom& random)
        : m_aurora(new Aurora()),
          m_stars(new Stars(kStars, {0.0f, 300.0f}, {1280.0f, 720.0f}, random)),
          m_lantern(new Lantern()),
          m_program(new ShaderProgram()) {
        m_program->AttachVertexShader(new Shader(GL_VERTEX_SHADER, "game/shoal/shader/stars.vp"));
        m_program->AttachFragShader(new Shader(GL_FRAGMENT_SHADER, "game/shoal/shader/stars.fp"));
        m_program->Link();
        for (const ShaderProgram::Uniform& u : m_program->Uniforms())
            if (u.name == "stars") m_starsUniform = u.location;
    }

    void Frame(float t) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        const int64_t t0 = CounterTicks();
        glLoadIdentity();
        glTranslatef(0.0f, 420.0f, 0.0f);
        glScalef(1280.0f, 250.0f, 1.0f);
        glColor4f(0.2f, 0.9f, 0.5f, 0.4f);
        m_aurora->Draw();
        glFinish();
        const int64_t t1 = CounterTicks();
        glLoadIdentity();
        glColor4f(1.0f, 1.0f, 0.9f, 1.0f);
        m_program->Begin();
        m_program->SetUniformFloat4(m_starsUniform, 3.0f, t, 0.6f, 0.0f);
        m_stars->BeginVbo();
        m_stars->DrawRange(0.0f, 1.0f);
        m_stars->EndVbo();
        m_program->End();
        glFinish();
        const int64_t t2 = CounterTicks();
        glDisable(GL_BLEND);
        glColor3f(1.0f, 0.7f, 0.3f);
        for (int i = 0; i < kLanterns; ++i) {
            glLoadIdentity();
            glTranslatef(160.0f + 190.0f * static_cast<float>(i), 220.0f + 20.0f * std::sin(t + static_cast<float>(i)),
                         0.0f);
            glRotatef(t * 40.0f + 25.0f * static_cast<float>(i), 0.2f, 1.0f, 0.1f);
            glScalef(20.0f, 20.0f, 20.0f);
            m_lantern->Draw();
        }
        glFinish();
        const int64_t t3 = CounterTicks();
        glColor3f(1.0f, 1.0f, 1.0f);
        m_auroraT.draw.push_back(CounterMs(t0, t1));
        m_starsT.draw.push_back(CounterMs(t1, t2));
        m_lanternT.draw.push_back(CounterMs(t2, t3));
        m_allT.draw.push_back(CounterMs(t0, t3));
        m_allT.update.push_back(0.0);
    }

    void Print() const {
        m_auroraT.Print("aurora");
        m_starsT.Print("2000 stars");
        m_lanternT.Print("6 lanterns");
        m_allT.Print("sky");
    }

private:
    StrongHandle<Aurora> m_aurora;
    StrongHandle<Stars> m_stars;
    StrongHandle<Lantern> m_lantern;
    StrongHandle<ShaderProgram> m_program;
    int32_t m_starsUniform = -1;
    Times m_auroraT, m_starsT, m_lanternT, m_allT;
};

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    if (!OpenBenchWindow()) return 1;
    StrongHandle<ShaderProgram> program = ParticleProgram();

    gmMachine machine;
    const SceneryRandom random(&machine);
    StrongHandle<Tree> tree(new Tree(random));
    StrongHandle<TreeBud> buds[2] = {new TreeBud(random), new TreeBud(random)};
    StrongHandle<Island> island(new Island({190.0f, 30.0f}, 8.0f, 18.0f, random));

    Times treeT, budT, islandT, particles, all;
    // Stack order: the sky's GL objects go before the window does.
    std::unique_ptr<SkyScenery> sky(new SkyScenery(random));
    for (int f = 0; f < frames; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        const float t = static_cast<float>(f) / 60.0f;
        // A touch sweeping left and right through the crown and the grass.
        const float sweep = std::sin(t * 2.0f);
        const Vec2 crown{sweep * 250.0f, 260.0f}, crownVel{std::cos(t * 2.0f) * 33.0f, 0.0f};
        const Vec2 grass{sweep * 150.0f, 38.0f}, grassVel{std::cos(t * 2.0f) * 10.0f, 0.0f};

        int64_t t0 = CounterTicks();
        tree->PulsateWind(4.0f * std::sin(t * 1.3f));
        tree->Touch(crown, crownVel, random);
        tree->Update(1.0f / 60.0f, random);
        int64_t t1 = CounterTicks();
        for (int i = 0; i < 2; ++i) {
            buds[i]->PulsateWind(2.0f * std::sin(t * 1.7f + static_cast<float>(i)));
            buds[i]->Touch({sweep * 30.0f, 120.0f}, crownVel);
            buds[i]->Update(1.0f / 60.0f);
        }
        int64_t t2 = CounterTicks();
        island->PulsateWind(0.35f, random);
        island->Touch(grass, grassVel, random);
        island->Update(1.0f / 60.0f, random);
        int64_t t3 = CounterTicks();

        glLoadIdentity();
        glTranslatef(640.0f, 30.0f, 0.0f);
        glScalef(0.9f, 0.9f, 1.0f);
        tree->Draw();
        glPointSize(3.0f);
        tree->DrawLeaves();
        glFinish();
        int64_t t4 = CounterTicks();
        for (int i = 0; i < 2; ++i) buds[i]->Draw();
        glFinish();
        int64_t t5 = CounterTicks();
        island->Draw();
        glFinish();
        int64_t t6 = CounterTicks();
        program->Begin();
        tree->DrawParticles();
        island->DrawParticles();
        program->End();
        glFinish();
        int64_t t7 = CounterTicks();

        treeT.update.push_back(CounterMs(t0, t1));
        budT.update.push_back(CounterMs(t1, t2));
        islandT.update.push_back(CounterMs(t2, t3));
        treeT.draw.push_back(CounterMs(t3, t4));
        budT.draw.push_back(CounterMs(t4, t5));
        islandT.draw.push_back(CounterMs(t5, t6));
        particles.draw.push_back(CounterMs(t6, t7));
        all.update.push_back(CounterMs(t0, t3));
        all.draw.push_back(CounterMs(t3, t7));
        sky->Frame(t);
        g_window->Present();
    }
    std::printf(
        "scenery frames=%d (medians per frame in microseconds; live particles at the end: tree %d, "
        "island %d)\n",
        frames, tree->m_particles->m_count, island->m_particles->m_count);
    treeT.Print("tree");
    budT.Print("2 buds");
    islandT.Print("island");
    particles.Print("particles");
    all.Print("all");
    sky->Print();

    // The sea, each part on its own.
    {
        StrongHandle<Waves> waves(new Waves(random));
        Times wavesT;
        for (int f = 0; f < frames; ++f) {
            int64_t t0 = CounterTicks();
            waves->Update(1.0f / 60.0f);
            int64_t t1 = CounterTicks();
            glPushMatrix();
            glTranslatef(640.0f, 500.0f, 0.0f);
            glScalef(20.0f, 20.0f, 20.0f);
            waves->Draw();
            glPopMatrix();
            glFinish();
            int64_t t2 = CounterTicks();
            wavesT.update.push_back(CounterMs(t0, t1));
            wavesT.draw.push_back(CounterMs(t1, t2));
            g_window->Present();
        }
        wavesT.Print("waves");
    }
    for (float scale : {1.0f, 0.5f, 0.25f}) {
        StrongHandle<WaterRipples> ripples(new WaterRipples(scale));
        const Texture& state = *ripples->m_states[0];
        Times ripplesT;
        for (int f = 0; f < frames; ++f) {
            int64_t t0 = CounterTicks();
            if (f % 8 == 0) {
                const float x = static_cast<float>(state.m_width) * (0.2f + 0.6f * static_cast<float>((f / 8) % 5) / 4.0f);
                ripples->Touch({x, static_cast<float>(state.m_height) * 0.5f}, 6.0f);
            }
            int64_t t1 = CounterTicks();
            ripples->Draw();
            glFinish();
            int64_t t2 = CounterTicks();
            ripplesT.update.push_back(CounterMs(t0, t1));
            ripplesT.draw.push_back(CounterMs(t1, t2));
            g_window->Present();
        }
        char name[32];
        std::snprintf(name, sizeof name, "ripples %dx%d", state.m_width, state.m_height);
        ripplesT.Print(name);  // update: the touch
        if (!ripples->m_supported) std::printf("  (not run: this driver cannot render half floats)\n");
    }

    tree.Reset();
    buds[0].Reset();
    buds[1].Reset();
    island.Reset();
    program.Reset();
    sky.reset();
    DestroyWindow();
    return 0;
}
