#pragma once
class gmMachine;
namespace velm {
// The script type "Texture": from a file through the texture cache, or empty
// at a size. Its id, set at registration.
extern int g_textureType;
void RegisterTextureType(gmMachine* machine);
}  // namespace velm
