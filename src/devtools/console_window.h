#pragma once
// The console window: the host's console text and its command line, drawn
// with the GUI. The host's Console keeps the text, the line and the history
// and runs the commands; this only lays them out and reads the keys.
namespace velm {

class VirtualMachine;

// The console tool window (see devtools/tool_windows.h): a window centred at the top of the
// screen, 40% of its width and 30% of its height, with the whole text, then
// ">" and the command line, which has the keyboard from the window's first
// frame. Enter runs the line; UP and DOWN walk the history while the window
// is the active one. The open flag is the console's own (scripts show and
// hide it through the "Console" library).
void DrawConsoleWindow(bool* open, VirtualMachine& vm);
// The same while the console is visible.
void DrawConsoleWindow(VirtualMachine& vm);

}  // namespace velm
