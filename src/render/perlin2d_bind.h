#pragma once
class gmMachine;
namespace velm {
// The script type "Perlin2d": fractal noise with Get(pos) or Get(x, y).
void RegisterPerlin2dType(gmMachine* machine);
}  // namespace velm
