#include "host/debug_bind.h"

#include "host/bindings.h"
#include "host/virtual_machine.h"

namespace velm {

namespace {

// Both do nothing unless a debugger session is attached, which only debug
// mode makes.

// "debug()": the calling thread stops at its next line or call.
int BreakHere(gmThread* thread) {
    ScriptDebugger::BreakAtNextLine(thread);
    return GM_OK;
}

// "Debug.Break()": as the Pause key, the first running thread stops.
int RequestBreak(gmThread* thread) {
    if (g_virtualMachine && g_virtualMachine->m_debugger &&
        g_virtualMachine->m_machine.get() == thread->GetMachine())
        g_virtualMachine->m_debugger->RequestBreak();
    return GM_OK;
}

const gmFunctionEntry kDebugGlobal[] = {
    {"debug", BreakHere, nullptr},
};

const gmFunctionEntry kDebugLibrary[] = {
    {"Break", RequestBreak, nullptr},
};

}  // namespace

void RegisterDebugGlobal(gmMachine* machine) { gmAddLibrary(machine, nullptr, kDebugGlobal); }
void RegisterDebugLibrary(gmMachine* machine) { gmAddLibrary(machine, "Debug", kDebugLibrary); }

}  // namespace velm
