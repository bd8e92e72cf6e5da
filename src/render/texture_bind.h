#pragma once
class gmMachine;
namespace velm {
// The script type "Texture": from a file through the texture cache, or empty
// at a size.
void RegisterTextureType(gmMachine* machine);
}  // namespace velm
