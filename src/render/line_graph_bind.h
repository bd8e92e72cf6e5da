#pragma once
class gmMachine;
namespace velm {
// The script type "LineGraph": a ring of recent values drawn as a polyline.
// Its id, set at registration.
extern int g_lineGraphType;
void RegisterLineGraphType(gmMachine* machine);
}  // namespace velm
