#pragma once
// The console window: the host's console text and its command line, drawn
// with the GUI. The host's Console keeps the text, the line and the history
// and runs the commands; this only lays them out and reads the keys.
namespace velm {

class VirtualMachine;

// Each frame while the console is shown: a window centred at the top of the
// screen, 40% of its width and 30% of its height, with the whole text, then
// ">" and the command line, which has the keyboard from the window's first
// frame. Enter runs the line; UP and DOWN walk the history while the window
// is the active one.
void DrawConsoleWindow(VirtualMachine& vm);

}  // namespace velm
