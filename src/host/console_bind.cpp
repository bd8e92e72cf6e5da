/*
 * Gives scripts a library that forwards to the host's console, found through g_virtualMachine; on
 * a machine the host does not run, valid calls change nothing and IsEnabled gives 0.
 */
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
    const char* text;
    int newline;
    // The || stops at the first failed check, and the arguments are checked before the console is
    // looked up, so a bad call fails even without one.
    if (!gmCheckString(t, 0, &text) || !gmOptInt(t, 1, &newline, 1)) return GM_EXCEPTION;
    if (Console* console = ConsoleOf(t)) console->Log(text, newline != 0);
    return GM_OK;
}

int Enable(gmThread* t) {
    int visible;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &visible)) return GM_EXCEPTION;
    // Enable(0) hides the window; other integers, such as 2 or -1, show it.
    if (Console* console = ConsoleOf(t)) console->SetVisible(visible != 0);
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
