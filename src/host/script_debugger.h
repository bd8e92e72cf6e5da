#pragma once
// The script debugger's state and logic, in debug mode only: it holds the
// machine's debug session, exchanges messages with it through two in-memory
// queues once a frame, and keeps which thread is held, which frame of it is
// selected and where it stands. Its windows (devtools) draw from here and
// act through the commands below; the host knows no GUI.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "script/debug_session.h"

class gmMachine;
class gmThread;

namespace velm {

class Console;

class ScriptDebugger {
public:
    // Attaches to the machine (in debug mode): opens the session.
    ScriptDebugger(gmMachine& machine, Console& console);
    // Detaches: ends the session.
    ~ScriptDebugger();
    ScriptDebugger(const ScriptDebugger&) = delete;
    ScriptDebugger& operator=(const ScriptDebugger&) = delete;

    // The script function "debug": the thread stops at its next line or call
    // when a session is attached to its machine; otherwise nothing.
    static void BreakAtNextLine(gmThread* thread) { gmDebugSession::BreakAtNextLine(thread); }
    // "Pause" and Debug.Break(): stops the first RUNNING thread.
    void RequestBreak();
    // Once a frame: a pressed Pause breaks, a held thread asked to step runs
    // until it stops again, and the messages of both sides are exchanged.
    void Update(bool pausePressed);
    // A thread is held: the debugger's windows show it.
    bool IsHolding() const { return m_stoppedThread != 0; }
    // The machine's threads stand still: the held thread is stopped or
    // failed. A step that made it sleep or block lets them run until it
    // stops again.
    bool FreezesMachine() const;
    // The held thread, or null.
    gmThread* HeldThread() const;

    // Commands on the held thread.
    void Continue() { Command("mrun", m_stoppedThread); }
    void StepInto() { Command("msin", m_stoppedThread); }
    void StepOver() { Command("msov", m_stoppedThread); }
    void StepOut() { Command("msou", m_stoppedThread); }
    // Ends the held thread and the session.
    void KillHeld();
    // Selects frame `index` (0 innermost) of the held thread.
    void SelectFrame(int32_t index);
    // Lets the held thread go (killed when in EXCEPTION) and breaks `id`.
    void SelectThread(int32_t id);
    // Ends the session when the held thread is gone or runs freely again.
    void CheckHeld();

    static const char* StateName(int state);
    // Bytes a thread's stack takes.
    static int32_t StackBytes(const gmThread* thread);

    // Called when a session begins, before the console shows (the windows
    // above grab the last frame for the backdrop).
    void (*m_onSessionBegin)() = nullptr;
    // Called when a thread failed inside the render pass (the renderer and
    // the GUI above recover: an open window is ended).
    void (*m_onRenderException)(Console& console) = nullptr;

    int32_t m_stoppedThread = 0;
    int32_t m_frameIndex = 0;
    int32_t m_sourceId = 0;
    int32_t m_line = 0;
    bool m_scrollToLine = false;
    bool m_showFunctions = false;
    // Bumped whenever the variables view must forget which rows were open.
    int32_t m_variableTreeGeneration = 0;

    gmMachine& Machine() { return m_machine; }

private:
    using Message = std::vector<uint8_t>;
    static void Receive(void* user, const void* data, int size);
    static bool Pull(void* user, const void** data, int* size);
    void Command(const char (&code)[5], int32_t thread);
    void Handle(const Message& message);
    void BeginSession();
    void EndSession();
    void Hold(int32_t thread, int32_t sourceId, int32_t line);
    void SetGlobalInt(const char* name, int value);

    gmMachine& m_machine;
    Console& m_console;
    gmDebugSession m_session;
    std::deque<Message> m_outgoing;  // debugger -> machine
    std::deque<Message> m_incoming;  // machine -> debugger
    Message m_pulled;
    std::vector<int32_t> m_failedCommands;  // console command threads kept after an error
};

}  // namespace velm
