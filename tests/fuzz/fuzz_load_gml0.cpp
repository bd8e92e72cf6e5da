// libFuzzer target: loading arbitrary bytes as a "gml0" library never reads
// past the data, crashes or leaks; whatever loads writes back and loads again.
// Built and run like fuzz_compile.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/bytecode/disasm.h"
#include "script/bytecode/gml0.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velm::bytecode::CompiledUnit unit;
  std::string source;
  if (!velm::bytecode::LoadLibrary(data, size, &unit, &source)) return 0;
  velm::bytecode::Disassemble(unit);
  std::vector<uint8_t> bytes;
  if (!velm::bytecode::WriteLibrary(unit, unit.debug, source, &bytes)) std::abort();
  velm::bytecode::CompiledUnit again;
  if (!velm::bytecode::LoadLibrary(bytes.data(), bytes.size(), &again, nullptr)) std::abort();
  return 0;
}
