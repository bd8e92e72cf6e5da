// libFuzzer target: the debug session's command decoder. The input is a
// series of messages, each a length byte and that many bytes, applied in
// turn to a session on a machine in debug mode whose threads are held by
// debug(), stepping through calls, or kept after an error; after each one
// the machine makes a pass. No message may crash, hang or leak; the
// threads' scripts are short and loop-free, so any mix of steps ends.
// Long runs: tools/fuzz session. The test suite runs a short pass
// (short_run.cpp) over tests/fuzz/seeds/session.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "script/debug_session.h"
#include "script/machine.h"
#include "script/thread.h"

namespace {

const char kScript[] =
    "global f = function(a) {\n"
    "  local b = a + 1;\n"
    "  return b * 2;\n"
    "};\n"
    "global t = 0;\n"
    "thread(function() { debug(); t = f(t); t = f(t); });\n"
    "thread(function() { local n = null; n.x = 1; });\n"
    "debug();\n"
    "t = f(1);\n"
    "t = f(t);\n";

int Debug(gmThread* a_thread) {
  gmDebugSession::BreakAtNextLine(a_thread);
  return GM_OK;
}

// Notifications are only counted: their contents are the session's tests'.
void Receive(void* a_user, const void*, int a_size) {
  if (a_size < 4) std::abort();  // every message starts with its code
  ++*static_cast<int*>(a_user);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gmMachine machine;
  machine.SetDebugMode(true);
  const gmFunctionEntry entries[] = {{"debug", Debug, nullptr}};
  machine.AddLibrary(nullptr, entries, 1);
  int received = 0;
  gmDebugSession session;
  if (!session.Open(&machine, Receive, nullptr, &received)) std::abort();
  if (machine.RunText(kScript, nullptr, true, nullptr, "fuzz.gm") != 0) std::abort();
  size_t at = 0;
  while (at < size && session.IsOpen()) {
    const size_t length = data[at++];
    const size_t n = length < size - at ? length : size - at;
    session.Apply(data + at, int(n));
    at += n;
    machine.Advance(1);
  }
  session.Close();
  machine.Advance(1);
  return 0;
}
