#include "host/debug_bind.h"

#include "host/bindings.h"

namespace velm {

namespace {

// No debugger session can be attached while debug mode is off, so a break
// request has nobody to go to.
int NoSession(gmThread*) { return GM_OK; }

const gmFunctionEntry kDebugGlobal[] = {
    {"debug", NoSession, nullptr},
};

const gmFunctionEntry kDebugLibrary[] = {
    {"Break", NoSession, nullptr},
};

}  // namespace

void RegisterDebugGlobal(gmMachine* machine) { gmAddLibrary(machine, nullptr, kDebugGlobal); }
void RegisterDebugLibrary(gmMachine* machine) { gmAddLibrary(machine, "Debug", kDebugLibrary); }

}  // namespace velm
