#pragma once
class gmMachine;
namespace velm {
// The script type "Font": fixed-width bitmap text.
void RegisterFontType(gmMachine* machine);
}  // namespace velm
