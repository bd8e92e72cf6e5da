#pragma once
class gmMachine;
namespace velm {
// The script type "Tree": a procedurally grown, swaying, touchable tree.
void RegisterTreeType(gmMachine* machine);
}  // namespace velm
