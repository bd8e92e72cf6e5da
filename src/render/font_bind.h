#pragma once
class gmMachine;
namespace velm {
// The script type "Font": fixed-width bitmap text. Its id, set at registration.
extern int g_fontType;
void RegisterFontType(gmMachine* machine);
}  // namespace velm
