// libFuzzer target: compiling arbitrary text never crashes, hangs or leaks,
// and whatever compiles survives a write/load round trip unchanged.
// Build (clang): clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined
//   -I src -I <bison output dir> this file + src/script/{compiler,bytecode}/*.cpp
//   + the generated parser.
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
  const bool debug = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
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
