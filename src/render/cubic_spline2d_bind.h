#pragma once
class gmMachine;
namespace velm {
// The script type "CubicSpline2d": control points and the curve through them.
void RegisterCubicSpline2dType(gmMachine* machine);
}  // namespace velm
