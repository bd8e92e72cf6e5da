#pragma once
class gmMachine;
namespace velm {
// Every script library and type in the engine's fixed order; the user type
// ids that scripts see in messages follow from it.
void RegisterScriptLibraries(gmMachine* machine);
}  // namespace velm
