#pragma once
// The engine's one random generator as the scenery draws from it: the script
// machine's (the C library's rand() sequence), shared with the math library
// and the particle systems, so a seeded script repeats.
#include <cstdint>

#include "render/particles2d.h"
#include "render/particles2d_bind.h"
#include "script/api.h"

namespace velm {

class SceneryRandom {
public:
    explicit SceneryRandom(gmMachine* machine) : m_machine(machine) {}

    // rand() / 32767: 0..1 inclusive.
    float Fraction() const { return static_cast<float>(gmRand(m_machine)) / 32767.0f; }
    void Seed(uint32_t seed) const { gmSrand(m_machine, seed); }
    // The same draws for a particle system's emissions.
    RandomSource Source() const { return MachineRandomSource(m_machine); }

private:
    gmMachine* m_machine;
};

// Emits n particles at node from `effect` when its pool has room for them, so
// the scenery's pools hold at most the count they were made for (a full pool
// would otherwise grow, allocating in the middle of a frame). False when full.
template <class Node>
bool EmitAt(Particles2d& effect, const Node& node, int32_t n, const SceneryRandom& random) {
    if (effect.m_count + n > effect.m_capacity) return false;
    effect.m_pos = {node.x, node.y};
    effect.Emit(n, random.Source());
    return true;
}

}  // namespace velm
