// The precompiled library format "gml0" (little-endian 32-bit fields):
//   header     "gml0", flags (bit 0: debug information), string table offset,
//              source block offset (0 when absent), function table offset
//   strings    size in bytes, then zero-terminated strings; a string is named
//              by its offset from the first string byte
//   source     size, an unused word, the source text
//   functions  count, then per function: "func", index, flags (bit 0: root),
//              parameter count, further-local count, max stack, code size in
//              bytes, the code, and with debug information: debug name, line
//              count n, n (offset, line) pairs, one name per parameter/local
// In the code, name and string operands are string offsets and function
// operands are function indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/bytecode/function_info.h"

namespace velm {
namespace bytecode {

// What the machine logs when a library is refused.
constexpr const char* kLibraryLoadError = "Error loading library";

// Writes `unit` as a library. With `debug` the debug fields are written, and
// `source` (when not empty) as the source block. Returns false only when the
// unit is inconsistent (an operand naming a string or function it lacks).
bool WriteLibrary(const CompiledUnit& unit, bool debug, const std::string& source,
                  std::vector<uint8_t>* out);

// Reads a library into `unit`: operands become indices into its tables again.
// Anything malformed (short data, wrong tags, fewer records than announced,
// any index, offset, count or size outside the data, a branch that does not
// land on an instruction, a local index outside the function's locals, code
// that does not end in return_null, return_value or branch) is
// refused: returns false and leaves `unit` empty. `source`, when given,
// receives the source block (empty when there is none).
bool LoadLibrary(const uint8_t* data, size_t size, CompiledUnit* unit, std::string* source);

}  // namespace bytecode
}  // namespace velm
