#pragma once
class gmMachine;
namespace velm {
// The script type "Vbo": no constructor (Gfx.LoadObjVbo makes them), methods
// Bind and Unbind. Its id, set at registration.
extern int g_vboType;
void RegisterVboType(gmMachine* machine);
}  // namespace velm
