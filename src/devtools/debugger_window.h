#pragma once
// The script debugger's windows, drawn while the host's debugger holds a
// thread (debug mode only): the last frame frozen as a backdrop, tinted blue
// (red for a thread held after an error); "Source Code: <file>" with the
// current line between two separators; "Thread <id> (<state>)" with Continue
// (or Pause), Step Into, Step Over, Step Out and Kill Thread, the call stack,
// the variables ("Show Functions") and the thread's figures; and the
// "Threads Viewer", whose running threads can be picked. The logic and the
// state are the host's ScriptDebugger; this lays them out and reads clicks.
namespace velm {

class ScriptDebugger;

// Reads the front buffer into the backdrop (window size, RGBA): a debugger
// session begins.
void GrabDebuggerBackdrop();
// Backdrop, source view, thread view and threads viewer, in this order; only
// while a thread is held.
void DrawDebuggerWindows(ScriptDebugger& debugger, bool pausePressed);
// Lets the backdrop's texture go (restart and shutdown, while GL lives).
void ReleaseDebuggerWindows();

}  // namespace velm
