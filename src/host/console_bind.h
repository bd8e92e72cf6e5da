#pragma once
class gmMachine;
namespace velm {
// The "Console" library: Log, Enable, IsEnabled on the script host's console.
void RegisterConsoleLibrary(gmMachine* machine);
}  // namespace velm
