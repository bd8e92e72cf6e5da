#pragma once
class gmMachine;
namespace velm {
// The script type "LineGraph": a ring of recent values drawn as a polyline.
void RegisterLineGraphType(gmMachine* machine);
}  // namespace velm
