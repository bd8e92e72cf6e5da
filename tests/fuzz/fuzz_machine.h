// fuzz_machine.h - a script machine for fuzzing targets: every library that
// needs no window, the functions that reach the disk or run commands
// replaced by ones that do nothing, and bounds on what one input may use
// (instructions, object slabs, block memory, string length, passes).
#pragma once

#include <cstdint>
#include <cstdlib>

#include "script/api.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

namespace fuzz {

constexpr int64_t kInstructions = 100000;
constexpr size_t kSlabs = 2048;               // 32 MiB of object cells
constexpr size_t kBlockBytes = size_t(32) << 20;
constexpr size_t kMaxString = size_t(16) << 10;
constexpr int kPasses = 50;                   // Advance calls after the first run

inline int Nothing(gmThread*) { return GM_OK; }

// Every function of "system" that touches files or starts processes.
inline const char* const kStubbed[] = {"Exec",        "DoFile",        "SaveTableToFile", "File",
                                       "FileExists",  "FileFindFirst", "FileFindNext",    "FileInfo",
                                       "CreateFolder", "DeleteFolder"};

inline void Prepare(gmMachine* a_machine) {
  gmRegisterStandardLibraries(a_machine);
  gmHeap& heap = a_machine->GetHeap();
  heap.SetMaxSlabs(kSlabs);
  heap.SetMaxBlockBytes(kBlockBytes);
  heap.SetMaxStringLength(kMaxString);
  a_machine->SetInstructionBudget(kInstructions);
  // The stubs come as a library of their own, copied over the system table's entries.
  static gmFunctionEntry stubs[sizeof kStubbed / sizeof kStubbed[0]];
  for (size_t i = 0; i < sizeof kStubbed / sizeof kStubbed[0]; ++i) stubs[i] = {kStubbed[i], Nothing, nullptr};
  gmAddLibrary(a_machine, "__fuzzStubs", stubs, int(sizeof kStubbed / sizeof kStubbed[0]));
  gmVariable system = gmGetGlobal(a_machine, "system");
  gmVariable from = gmGetGlobal(a_machine, "__fuzzStubs");
  if (system.m_type != GM_TABLE || from.m_type != GM_TABLE) std::abort();
  for (const char* name : kStubbed) {
    const gmVariable key = gmVariable::Object(GM_STRING, a_machine->AllocPermanantStringObject(name));
    // A name the system library no longer has would leave a real one unstubbed elsewhere.
    if (system.GetTableObject()->Get(key).m_type != GM_FUNCTION) std::abort();
    system.GetTableObject()->Set(a_machine, key, from.GetTableObject()->Get(key));
  }
  gmSetGlobal(a_machine, "__fuzzStubs", gmVariable::Null());
}

// Runs a text and then the machine's passes until no thread is left.
inline void Run(gmMachine* a_machine, const char* a_text) {
  a_machine->RunText(a_text);
  for (int i = 0; i < kPasses && a_machine->GetNumThreads() > 0; ++i) a_machine->Advance(100);
}

}  // namespace fuzz
