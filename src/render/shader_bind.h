#pragma once
class gmMachine;
namespace velm {
// The script types "VertexShader" and "FragShader": one compiled shader each.
void RegisterVertexShaderType(gmMachine* machine);
void RegisterFragShaderType(gmMachine* machine);
// The script type "ShaderProgram": attach, link, begin/end, uniforms.
void RegisterShaderProgramType(gmMachine* machine);
}  // namespace velm
