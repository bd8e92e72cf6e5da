// libFuzzer target: compiling arbitrary text never crashes, hangs or leaks,
// and whatever compiles survives a write/load round trip unchanged.
// Long runs: tools/fuzz (clang and libFuzzer). The test suite runs a short
// deterministic pass through tests/fuzz/short_run.cpp.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/bytecode/disasm.h"
#include "script/bytecode/gml0.h"
#include "script/compiler/unit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The whole input is the text, so script files serve as seeds as they are;
  // the length's parity picks debug information.
  const bool debug = (size & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  velm::compiler::VectorLog log;
  velm::bytecode::CompiledUnit unit;
  const int errors = velm::compiler::CompileText(text, debug, &log, &unit);
  if (errors != 0) {
    if (!unit.functions.empty() || log.lines.empty()) std::abort();
    return 0;
  }
  velm::bytecode::Disassemble(unit);
  std::vector<uint8_t> bytes;
  if (!velm::bytecode::WriteLibrary(unit, debug, text, &bytes)) std::abort();
  velm::bytecode::CompiledUnit loaded;
  if (!velm::bytecode::LoadLibrary(bytes.data(), bytes.size(), &loaded, nullptr)) std::abort();
  if (loaded.functions.size() != unit.functions.size()) std::abort();
  for (size_t i = 0; i < unit.functions.size(); ++i) {
    if (velm::bytecode::CodeText(loaded.functions[i], loaded) !=
        velm::bytecode::CodeText(unit.functions[i], unit)) {
      std::abort();
    }
  }
  return 0;
}
