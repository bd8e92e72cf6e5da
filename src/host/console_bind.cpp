#include "host/console_bind.h"

#include "host/bindings.h"
#include "host/virtual_machine.h"

namespace velm {

namespace {

// The console of the host that runs this machine; null for a machine of its own.
Console* ConsoleOf(gmThread* t) {
    if (!g_virtualMachine || g_virtualMachine->m_machine.get() != t->GetMachine()) return nullptr;
    return &g_virtualMachine->m_console;
}

// Log(text [, newline int = 1]).
int Log(gmThread* t) {
    GM_CHECK_PARAM(t, 0, GM_STRING);
    bool newline = true;
    if (t->GetNumParams() > 1) {
        if (t->ParamType(1) != GM_INT) return GM_EXCEPTION;
        newline = t->ParamInt(1) != 0;
    }
    if (Console* console = ConsoleOf(t)) console->Log(t->ParamString(0), newline);
    return GM_OK;
}

int Enable(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    if (Console* console = ConsoleOf(t)) console->SetVisible(t->ParamInt(0) != 0);
    return GM_OK;
}

int IsEnabled(gmThread* t) {
    const Console* console = ConsoleOf(t);
    t->PushInt(console && console->m_visible ? 1 : 0);
    return GM_OK;
}

const gmFunctionEntry kConsoleLibrary[] = {
    {"Log", Log, nullptr},
    {"Enable", Enable, nullptr},
    {"IsEnabled", IsEnabled, nullptr},
};

}  // namespace

void RegisterConsoleLibrary(gmMachine* machine) { gmAddLibrary(machine, "Console", kConsoleLibrary); }

}  // namespace velm
