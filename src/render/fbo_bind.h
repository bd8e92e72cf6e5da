#pragma once
class gmMachine;
namespace velm {
// The script type "Fbo": an off-screen render target with a colour texture.
void RegisterFboType(gmMachine* machine);
}  // namespace velm
