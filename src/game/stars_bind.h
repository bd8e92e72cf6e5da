#pragma once
class gmMachine;
namespace velm {
// The script type "Stars": a star field the scripts' vertex program draws.
void RegisterStarsType(gmMachine* machine);
}  // namespace velm
