#include "script/function_builder.h"

#include <vector>

#include "script/bytecode/opcodes.h"
#include "script/machine.h"

using velm::bytecode::CompiledUnit;
using velm::bytecode::FunctionInfo;
using velm::bytecode::HasOperand;
using velm::bytecode::kOpcodes;
using velm::bytecode::Operand;

gmFunctionObject* gmBuildFunctions(gmMachine* a_machine, const CompiledUnit& a_unit, bool a_debug,
                                   uint32_t a_sourceId) {
  gmGCDisabler noCollection(a_machine->GetGC());
  const size_t count = a_unit.functions.size();
  std::vector<gmFunctionObject*> objects(count);
  for (size_t i = 0; i < count; ++i) objects[i] = gmFunctionObject::New(a_machine);

  // Strings are made on first use, as names (persistent) or constants.
  std::vector<gmStringObject*> names(a_unit.strings.size(), nullptr);
  std::vector<gmStringObject*> constants(a_unit.strings.size(), nullptr);
  auto stringRef = [&](uint32_t index, bool persistent, uint32_t& out) {
    if (index >= a_unit.strings.size()) return false;
    std::vector<gmStringObject*>& cache = persistent ? names : constants;
    if (!cache[index]) {
      const std::string& s = a_unit.strings[index];
      cache[index] = persistent ? a_machine->AllocPermanantStringObject(s.data(), int(s.size()))
                                : a_machine->AllocStringObject(s.data(), int(s.size()));
    }
    out = cache[index]->GetRef();
    return true;
  };

  gmFunctionObject* root = nullptr;
  std::vector<uint32_t> code;
  for (size_t f = 0; f < count; ++f) {
    const FunctionInfo& info = a_unit.functions[f];
    code = info.code;
    for (size_t i = 0; i < code.size();) {
      uint32_t op = code[i];
      if (!HasOperand(op)) {
        ++i;
        continue;
      }
      if (i + 1 >= code.size()) return nullptr;
      uint32_t& operand = code[i + 1];
      switch (kOpcodes[op].operand) {
        case Operand::Name:
          if (!stringRef(operand, true, operand)) return nullptr;
          break;
        case Operand::String:
          if (!stringRef(operand, false, operand)) return nullptr;
          break;
        case Operand::Function:
          if (operand >= count) return nullptr;
          operand = objects[operand]->GetRef();
          break;
        default:
          break;
      }
      i += 2;
    }
    gmFunctionObject* fn = objects[f];
    fn->SetCode(a_machine, code.data(), uint32_t(code.size() * 4), info.numParams, info.numLocals, info.maxStack);
    if (a_debug) {
      auto* debug = new gmFunctionDebug;
      debug->m_name = info.debugName;
      debug->m_localNames = info.localNames;
      debug->m_lines.reserve(info.lines.size());
      for (const auto& l : info.lines) debug->m_lines.push_back({l.offset, l.line});
      debug->m_sourceId = a_sourceId;
      fn->SetDebug(debug);
    }
    if (info.root) root = fn;
  }
  return root;
}
