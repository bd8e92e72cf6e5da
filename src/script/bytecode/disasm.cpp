/*
 * Decodes a function's word array into text: each step takes an opcode word and, if HasOperand
 * says so, the operand word after it. Instruction formats one such pair for both InstructionTexts,
 * which yields bare instructions, and Disassemble, which adds counts, offsets, local names and
 * line entries. Both walk from word 0, because only position tells an operand from an opcode. The
 * unit is only read, and its string indices are checked before use.
 */
#include "script/bytecode/disasm.h"

#include <cstdio>
#include <cstring>

#include "script/bytecode/opcodes.h"

namespace velm {
namespace bytecode {

namespace {

// Bytes are taken as unsigned so that values from 128 up do not turn negative; they and the other
// control bytes become decimal escapes, byte 200 giving \200.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 32 || c >= 127) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%u", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string StringAt(const CompiledUnit& unit, uint32_t i) {
  if (i < unit.strings.size()) return unit.strings[i];
  return "<bad string " + std::to_string(i) + ">";
}

std::string Instruction(uint32_t op, uint32_t operand, const CompiledUnit& unit) {
  std::string text = OpcodeName(op);
  if (!HasOperand(op)) return text;
  text += ' ';
  switch (kOpcodes[op].operand) {
    case Operand::Name: text += StringAt(unit, operand); break;
    case Operand::String: text += Quote(StringAt(unit, operand)); break;
    // The operand holds the float's bit pattern, so its bytes are copied rather than its value
    // converted: 0x3FC00000 prints as 1.5.
    case Operand::FloatBits: {
      float f;
      std::memcpy(&f, &operand, 4);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", f);
      text += buf;
      break;
    }
    case Operand::Int: text += std::to_string(static_cast<int32_t>(operand)); break;
    // Two 16-bit indices share the word, the first in the high half: 0x00010002 prints as "1 2".
    case Operand::LocalPair:
      text += std::to_string(operand >> 16) + " " + std::to_string(operand & 0xFFFFu);
      break;
    // Branch targets print as the byte offsets they are, so they match the offset column of
    // Disassemble.
    default: text += std::to_string(operand); break;
  }
  return text;
}

}  // namespace

std::vector<std::string> InstructionTexts(const FunctionInfo& fn, const CompiledUnit& unit) {
  std::vector<std::string> out;
  const auto& code = fn.code;
  for (size_t i = 0; i < code.size();) {
    const uint32_t op = code[i];
    if (HasOperand(op)) {
      if (i + 1 >= code.size()) {
        out.push_back(std::string(OpcodeName(op)) + " <missing operand>");
        break;
      }
      out.push_back(Instruction(op, code[i + 1], unit));
      i += 2;
    } else {
      out.push_back(Instruction(op, 0, unit));
      i += 1;
    }
  }
  return out;
}

std::string CodeText(const FunctionInfo& fn, const CompiledUnit& unit) {
  std::string out;
  for (const std::string& s : InstructionTexts(fn, unit)) {
    if (!out.empty()) out += "; ";
    out += s;
  }
  return out;
}

std::string Disassemble(const CompiledUnit& unit) {
  std::string out;
  char buf[128];
  for (size_t f = 0; f < unit.functions.size(); ++f) {
    const FunctionInfo& fn = unit.functions[f];
    std::snprintf(buf, sizeof buf, "function %zu%s \"%s\": params %d, locals %d, stack %d, %u bytes\n",
                  f, fn.root ? " (root)" : "", fn.debugName.c_str(), fn.numParams, fn.numLocals,
                  fn.maxStack, fn.codeBytes());
    out += buf;
    if (!fn.localNames.empty()) {
      out += "  locals:";
      for (size_t i = 0; i < fn.localNames.size(); ++i) {
        out += " " + std::to_string(i) + "=" + fn.localNames[i];
      }
      out += "\n";
    }
    const auto& code = fn.code;
    for (size_t i = 0; i < code.size();) {
      const uint32_t op = code[i];
      // False too for a truncated final operand: the bare opcode name is then printed and the
      // one-word step ends the walk.
      const bool operand = HasOperand(op) && i + 1 < code.size();
      std::snprintf(buf, sizeof buf, "  %5zu  ", i * 4);
      out += buf;
      out += operand ? Instruction(op, code[i + 1], unit) : std::string(OpcodeName(op));
      out += "\n";
      i += operand ? 2 : 1;
    }
    if (!fn.lines.empty()) {
      out += "  lines:";
      for (const LineEntry& e : fn.lines) out += " " + std::to_string(e.offset) + ":" + std::to_string(e.line);
      out += "\n";
    }
  }
  return out;
}

}  // namespace bytecode
}  // namespace velm
