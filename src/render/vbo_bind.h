#pragma once
class gmMachine;
namespace velm {
// The script type "Vbo": no constructor (Gfx.LoadObjVbo makes them), methods
// Bind and Unbind.
void RegisterVboType(gmMachine* machine);
}  // namespace velm
