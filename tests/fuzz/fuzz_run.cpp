// libFuzzer target: compiling and running arbitrary text never crashes,
// hangs or leaks. The machine (fuzz_machine.h) has every window-free
// library, no file or command access, and bounded instructions and memory,
// so endless loops and huge allocations end the thread with an error.
// The length's low bits pick debug mode (line information, the source kept)
// and collector torture, so both paths get run.
// Long runs: tools/fuzz run. The test suite runs a short pass (short_run.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  gmMachine machine;
  machine.SetDebugMode((size & 1) != 0);
  fuzz::Prepare(&machine);
  if (size & 2) machine.GetGC().SetTorture(true);
  fuzz::Run(&machine, text.c_str());
  return 0;
}
