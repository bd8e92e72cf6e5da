/*
 * Links a machine's debug session to the console and the debugger's view state through two queues:
 * Receive stores stops and errors in m_incoming, and Pull hands out the commands waiting in
 * m_outgoing. Update drives the rest: it updates the session, runs a stepping thread, handles the
 * stored messages and ends the session once the held thread no longer needs it. A nonzero
 * m_stoppedThread marks an open session, so BeginSession is called while it is still 0 and Hold
 * sets it afterwards.
 */
#include "host/script_debugger.h"

#include <cstdio>

#include "host/console.h"
#include "script/machine.h"
#include "script/thread.h"

namespace velm {

ScriptDebugger::ScriptDebugger(gmMachine& machine, Console& console) : m_machine(machine), m_console(console) {
    // Both static callbacks cast this pointer back, so the object must stay at its address until
    // Close.
    m_session.Open(&machine, &ScriptDebugger::Receive, &ScriptDebugger::Pull, this);
}

ScriptDebugger::~ScriptDebugger() {
    // A restart or the end while a thread is held ends its session first.
    if (m_stoppedThread != 0) EndSession();
    m_session.Close();
}

void ScriptDebugger::Receive(void* user, const void* data, int size) {
    auto* self = static_cast<ScriptDebugger*>(user);
    const auto* bytes = static_cast<const uint8_t*>(data);
    gmDebugReader in(data, size);
    const int32_t code = in.Word();
    // Only stops and errors concern the windows; the rest would pile up.
    if (code != gmDebugCode("dbrk") && code != gmDebugCode("dexc")) return;
    // A console command that fails is the console's to report, not a session.
    if (code == gmDebugCode("dexc") && self->m_console.m_commandThreadId != 0 &&
        in.Word() == self->m_console.m_commandThreadId) {
        // Only the id is noted here: Console::RunCommand still looks the thread up after Execute
        // to see its exception state, so the kill waits for Update.
        self->m_failedCommands.push_back(self->m_console.m_commandThreadId);
        return;
    }
    // An error inside the render pass is met now, while the pass is still
    // open: the renderer and the GUI put themselves back in order.
    if (code == gmDebugCode("dexc")) {
        const gmVariable rendering = self->m_machine.GetGlobal("g_rendering");
        if (rendering.m_type == GM_INT && rendering.m_int == 1) {
            self->m_console.Log("Exception occurred during rendering");
            self->m_console.Log("Render bugs will most likely crash the game");
            if (self->m_onRenderException) self->m_onRenderException(self->m_console);
        }
    }
    // Copies the whole message, code included; Handle reads it again from the first word.
    self->m_incoming.emplace_back(bytes, bytes + size);
}

bool ScriptDebugger::Pull(void* user, const void** data, int* size) {
    auto* self = static_cast<ScriptDebugger*>(user);
    if (self->m_outgoing.empty()) return false;
    // Moved into a member so that the pointer handed out outlives the pop; the next successful
    // Pull replaces it.
    self->m_pulled = std::move(self->m_outgoing.front());
    self->m_outgoing.pop_front();
    *data = self->m_pulled.data();
    *size = static_cast<int>(self->m_pulled.size());
    return true;
}

// Queues a four-letter code and a thread id for Pull; nothing happens to the thread yet. Id 0
// means no thread and is dropped.
void ScriptDebugger::Command(const char (&code)[5], int32_t thread) {
    if (thread == 0) return;
    gmDebugWriter out;
    out.Word(gmDebugCode(code)).Word(thread);
    m_outgoing.emplace_back(out.Data(), out.Data() + out.Size());
}

// Null does not mean that no session is open: m_stoppedThread may still name a thread that has
// died, until CheckHeld or KillHeld ends the session.
gmThread* ScriptDebugger::HeldThread() const {
    if (m_stoppedThread == 0) return nullptr;
    gmThread* t = m_machine.LookupThread(m_stoppedThread);
    return t && t->GetState() != GM_THREAD_KILLED ? t : nullptr;
}

bool ScriptDebugger::FreezesMachine() const {
    const gmThread* t = HeldThread();
    if (!t) return IsHolding();
    // A held thread that sleeps or blocks without the stopped flag gives false.
    return (t->m_debugFlags & GM_DEBUG_STOPPED) || t->GetState() == GM_THREAD_EXCEPTION ||
           t->GetState() == GM_THREAD_RUNNING;
}

void ScriptDebugger::RequestBreak() {
    if (m_stoppedThread != 0) {
        m_console.Log("Cannot break while debugger is running");
        return;
    }
    gmThread* found = nullptr;
    m_machine.VisitThreads(
        [](gmThread* t, void* user) {
            // True moves on to the next thread; false ends the visit with the running one found.
            if (t->GetState() != GM_THREAD_RUNNING) return true;
            *static_cast<gmThread**>(user) = t;
            return false;
        },
        &found);
    if (!found) {
        std::printf("Couldn't break. No RUNNING threads!\n");
        std::fflush(stdout);
        return;
    }
    Command("mbrk", found->GetId());
}

void ScriptDebugger::Update(bool pausePressed) {
    // Comes before the session's update, so the break command is already queued when that runs.
    if (pausePressed) RequestBreak();
    for (int32_t id : m_failedCommands) {
        gmThread* t = m_machine.LookupThread(id);
        // The thread may have gone since its id was noted, so it is looked up again and killed
        // only if still in its exception state.
        if (t && t->GetState() == GM_THREAD_EXCEPTION) m_machine.KillThread(t);
    }
    m_failedCommands.clear();
    m_session.Update();
    if (gmThread* held = HeldThread()) {
        // The machine's passes stand still while a thread is held: a step
        // runs here, at once, until the thread stops again.
        const int flags = held->m_debugFlags;
        // Nonzero flags without GM_DEBUG_STOPPED mean the thread was let go for a step; a stopped
        // one must not run.
        if (flags != 0 && !(flags & GM_DEBUG_STOPPED) && held->GetState() == GM_THREAD_RUNNING)
            m_machine.Execute(held);
        m_machine.FullCollect();
    }
    while (!m_incoming.empty()) {
        const Message message = std::move(m_incoming.front());
        m_incoming.pop_front();
        Handle(message);
    }
    // Comes last, so a stop reported by the step above is taken in before deciding whether the
    // session is over.
    CheckHeld();
}

void ScriptDebugger::Handle(const Message& message) {
    gmDebugReader in(message.data(), static_cast<int>(message.size()));
    const int32_t code = in.Word();
    const int32_t thread = in.Word();
    if (code == gmDebugCode("dbrk")) {
        const int32_t source = in.Word();
        const int32_t line = in.Word();
        if (m_stoppedThread == 0) BeginSession();
        m_scrollToLine = !(thread == m_stoppedThread && source == m_sourceId) || m_scrollToLine;
        Hold(thread, source, line);
        return;
    }
    // "dexc"
    gmThread* t = m_machine.LookupThread(thread);
    // The thread may have been killed between the message's arrival and now; then no session
    // begins.
    if (!t) return;
    if (m_stoppedThread == 0) BeginSession();
    std::vector<gmDebugFrame> frames;
    gmDebugFrames(t, &frames);
    const gmFunctionObject* fn = frames.empty() ? nullptr : frames[0].m_function;
    const gmFunctionDebug* debug = fn ? fn->GetDebug() : nullptr;
    m_scrollToLine = true;
    // Frame 0 gives the position shown. Without debug information the source id is 0, and without
    // frames the line is 0 too.
    Hold(thread, debug ? static_cast<int32_t>(debug->m_sourceId) : 0, frames.empty() ? 0 : frames[0].m_line);
    char line[64];
    std::snprintf(line, sizeof line, "Exception in Thread %d", thread);
    m_console.Log(line);
}

void ScriptDebugger::Hold(int32_t thread, int32_t sourceId, int32_t line) {
    m_stoppedThread = thread;
    m_line = line;
    m_sourceId = sourceId;
    m_frameIndex = 0;
    // Raised here and in SelectFrame, whenever the frame whose variables are shown may have
    // changed.
    ++m_variableTreeGeneration;
}

void ScriptDebugger::SetGlobalInt(const char* name, int value) { m_machine.SetGlobal(name, gmVariable::Int(value)); }

void ScriptDebugger::BeginSession() {
    SetGlobalInt("g_debuggerOn", 1);
    if (m_onSessionBegin) m_onSessionBegin();
    m_console.SetVisible(true);
    m_console.Log("Begin debugger session");
}

// Clears the session's state but neither resumes nor kills the thread; a caller that wants that
// must do it first, while m_stoppedThread still names it.
void ScriptDebugger::EndSession() {
    SetGlobalInt("g_debuggerOn", 0);
    m_stoppedThread = 0;
    m_line = 0;
    m_console.SetVisible(false);
    m_console.Log("End debugger session");
}

void ScriptDebugger::CheckHeld() {
    if (m_stoppedThread == 0) return;
    gmThread* t = HeldThread();
    // A thread in its exception state keeps the session open even with no debug flags; for others,
    // zero flags mean the debugger has let go.
    if (!t || (t->GetState() != GM_THREAD_EXCEPTION && t->m_debugFlags == 0)) EndSession();
}

void ScriptDebugger::KillHeld() {
    if (gmThread* t = HeldThread()) m_machine.KillThread(t);
    // Also covers a thread that had already died, where there was nothing to kill but the session
    // is still open.
    if (m_stoppedThread != 0) EndSession();
}

void ScriptDebugger::SelectFrame(int32_t index) {
    gmThread* t = HeldThread();
    if (!t) return;
    std::vector<gmDebugFrame> frames;
    gmDebugFrames(t, &frames);
    // Checked before a field changes, so a bad index leaves the current selection as it was.
    if (index < 0 || index >= static_cast<int32_t>(frames.size())) return;
    const gmFunctionObject* fn = frames[static_cast<size_t>(index)].m_function;
    const gmFunctionDebug* debug = fn ? fn->GetDebug() : nullptr;
    m_frameIndex = index;
    m_line = frames[static_cast<size_t>(index)].m_line;
    m_sourceId = debug ? static_cast<int32_t>(debug->m_sourceId) : 0;
    m_scrollToLine = true;
    ++m_variableTreeGeneration;
}

void ScriptDebugger::SelectThread(int32_t id) {
    if (id == m_stoppedThread) return;
    if (gmThread* held = HeldThread()) {
        // A failed thread cannot go on, so it is killed; another gets its run command queued ahead
        // of the new thread's break.
        if (held->GetState() == GM_THREAD_EXCEPTION)
            m_machine.KillThread(held);
        else
            Command("mrun", m_stoppedThread);
    }
    Command("mbrk", id);
    // Set at once, while line and source keep their old values until the new thread's stop message
    // reaches Handle.
    m_stoppedThread = id;
}

const char* ScriptDebugger::StateName(int state) {
    static const char* const kNames[] = {"RUNNING",   "SLEEPING",    "BLOCKED",   "KILLED",
                                         "EXCEPTION", "SYS_PENDING", "SYS_YIELD", "SYS_EXCEPTION"};
    // The order of kNames must match the numeric state values; a state outside 0 to 7 gives an
    // empty string.
    return state >= 0 && state < 8 ? kNames[state] : "";
}

// A thread with m_size 10 gives 10 * 16 + 4 = 164.
int32_t ScriptDebugger::StackBytes(const gmThread* thread) { return thread->m_size * 16 + 4; }

}  // namespace velm
