#pragma once
// The engine's tool windows share one shape: a function
//
//     void DrawXWindow(bool* open, what the window shows);
//
// called for a frame while *open is set, as Dear ImGui's ShowXWindow(bool*):
// the caller tests the flag, the window gets it to close itself (none has a
// close button yet) and sets the flags of the windows it opens ("Show
// Graphs", "Show Settings"). The flag stays with whoever owns it. A function
// rather than a class per window, because the owners differ: the console's
// flag belongs to the host's Console (scripts show and hide it through the
// "Console" library), the others to devtools here. State a window keeps
// between frames (its graphs) is passed in or kept by its unit.
namespace velm {

// The open flags devtools keeps. They outlive machine restarts.
struct ToolWindowFlags {
    bool analytics = false;  // "Analytics": the "ShowAnalytics" setting
    bool graphs = false;     // "Main Analytics": "Show Graphs" in "Analytics"
    bool settings = false;   // "GM Settings": "Show Settings" in the "GM" section
};

extern ToolWindowFlags g_toolWindows;

}  // namespace velm
