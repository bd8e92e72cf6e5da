#pragma once
// The game's two global helpers: the parameter of a Hermite curve at a given
// x, and a push of every live particle away from a point.
#include "render/particles2d.h"
#include "render/vec.h"

namespace velm {

// The t in 0..1 where the x of the cubic Hermite curve (p0, m0, p1, m1; the
// curve of DrawSpline) equals x: 0 at or before p0.x, 1 at or after p1.x,
// else Newton steps from the linear guess until within 0.1 of x (at most
// 11), not clamped afterwards.
float HermiteCubicSolve(Vec2 p0, Vec2 m0, Vec2 p1, Vec2 m1, float x);

// Moves every live particle away from centre by strength / distance. A
// particle exactly at the centre has no direction and stays.
void PushParticlesAway(Particles2d& particles, Vec2 centre, float strength);

}  // namespace velm
