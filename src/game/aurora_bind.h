#pragma once
class gmMachine;
namespace velm {
// The script type "Aurora": the ribbon mesh the scripts' aurora shader bends.
void RegisterAuroraType(gmMachine* machine);
}  // namespace velm
