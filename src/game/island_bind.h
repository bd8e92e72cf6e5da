#pragma once
class gmMachine;
namespace velm {
// The script type "Island": a grassy mound whose blades bend when touched.
void RegisterIslandType(gmMachine* machine);
}  // namespace velm
