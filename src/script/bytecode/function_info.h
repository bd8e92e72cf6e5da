// Compiled functions as plain data, independent of the script heap. The code
// generator produces them, the "gml0" writer and loader and the disassembler
// work on them, and the machine fills function objects from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velm {
namespace bytecode {

struct LineEntry {
  uint32_t offset;  // byte offset into the code
  int line;
  bool operator==(const LineEntry& o) const { return offset == o.offset && line == o.line; }
};

// Everything needed to fill one function object.
struct FunctionInfo {
  uint32_t id = 0;  // the function's identity (what push_function operands name)
  bool root = false;
  std::vector<uint32_t> code;  // instruction words with their operands
  int numParams = 0;
  int numLocals = 0;  // locals beyond the parameters
  int maxStack = 0;
  // Debug fields; the compiler fills them whatever the debug flag, and the
  // consumer decides whether to keep them.
  std::string debugName;
  std::vector<std::string> localNames;  // parameters first, by local index
  std::vector<LineEntry> lines;         // sorted by offset, no consecutive equal lines
  uint32_t codeBytes() const { return static_cast<uint32_t>(code.size() * 4); }
};

// A whole compiled text or loaded library. Name operands (getdot, setdot,
// get/set_global, get/set_this_member) and push_string operands are indices
// into `strings` (the opcode says which kind); push_function operands are
// indices into `functions`. Turning a unit into function objects: create one
// empty function object per entry of `functions`, intern `strings` (names as
// persistent strings), replace each operand by the object it indexes, then
// fill each function object from its FunctionInfo.
struct CompiledUnit {
  std::vector<std::string> strings;
  std::vector<FunctionInfo> functions;
  bool debug = false;  // debug information wanted (line markers, names kept)

  // The root function: the last one marked root, or null.
  const FunctionInfo* root() const {
    const FunctionInfo* r = nullptr;
    for (const FunctionInfo& f : functions) {
      if (f.root) r = &f;
    }
    return r;
  }
};

}  // namespace bytecode
}  // namespace velm
