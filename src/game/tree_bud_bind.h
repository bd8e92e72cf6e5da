#pragma once
class gmMachine;
namespace velm {
// The script type "TreeBud": a young plant with a bud and a seed direction.
void RegisterTreeBudType(gmMachine* machine);
}  // namespace velm
