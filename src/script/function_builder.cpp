/*
 * Builds function objects from a compiled unit and can check the unit's stack use on the way.
 * gmBuildFunctions creates all the objects, then rewrites a copy of each function's code so that
 * operands hold object references instead of unit indexes, and hands it to SetCode. When
 * verification is asked for, gmMeasureStack follows the paths through the unit's own code, and its
 * result can refuse the unit or raise the stated stack size.
 */
#include "script/function_builder.h"

#include <vector>

#include "script/bytecode/opcodes.h"
#include "script/machine.h"

using velm::bytecode::CompiledUnit;
using velm::bytecode::FunctionInfo;
using velm::bytecode::HasOperand;
using velm::bytecode::kOpcodes;
using velm::bytecode::Operand;

int gmMeasureStack(const std::vector<uint32_t>& a_code) {
  using namespace velm::bytecode;
  const size_t words = a_code.size();
  // The depth on arrival at each word, -1 while not reached. An instruction is queued on its first
  // arrival only, so loops end; later arrivals just have to agree on the depth.
  std::vector<int> depthAt(words, -1);
  std::vector<size_t> work;
  int deepest = 0;
  auto reach = [&](size_t at, int depth) {
    // Also refuses code that runs on past its last instruction, where the next word equals the
    // code's size.
    if (at >= words || depth < 0) return false;
    if (depthAt[at] == -1) {
      depthAt[at] = depth;
      work.push_back(at);
      return true;
    }
    return depthAt[at] == depth;
  };
  if (words == 0) return 0;
  reach(0, 0);
  while (!work.empty()) {
    const size_t at = work.back();
    work.pop_back();
    int depth = depthAt[at];
    const uint32_t op = a_code[at];
    const bool operand = HasOperand(op);
    if (operand && at + 1 >= words) return -1;
    const size_t next = at + (operand ? 2 : 1);
    const uint32_t arg = operand ? a_code[at + 1] : 0;
    // Instructions that read values need them there.
    int needs = 0;
    switch (op) {
      case OP_GETDOT: case OP_BITINV: case OP_NEG: case OP_POS: case OP_NOT: case OP_DUP:
      case OP_BRANCH_IF_ZERO: case OP_BRANCH_IF_NOT_ZERO: case OP_BRANCH_IF_ZERO_KEEP:
      case OP_BRANCH_IF_NOT_ZERO_KEEP: case OP_RETURN_VALUE: case OP_POP: case OP_SET_LOCAL:
      case OP_SET_GLOBAL: case OP_SET_THIS_MEMBER: case OP_PUSH_LENGTH: case OP_TEST_NOT_NULL:
        needs = 1; break;
      case OP_SETDOT: case OP_GETIND: case OP_POP2: case OP_DUP2: case OP_SWAP: case OP_FOREACH_NEXT:
        needs = 2; break;
      case OP_SETIND: needs = 3; break;
      // The arguments plus two more values: 3 arguments need 5. The cap keeps a huge operand from
      // overflowing the int.
      case OP_CALL: needs = int(arg > 65536 ? 65536 : arg) + 2; break;
      default:
        if ((op >= OP_ADD && op <= OP_SHIFTRIGHT) || (op >= OP_LT && op <= OP_NEQ)) needs = 2;
        break;
    }
    if (depth < needs) return -1;
    // A return ends its path, so nothing after it is reached from here.
    if (op == OP_RETURN_NULL || op == OP_RETURN_VALUE) continue;
    const int after = depth + (op < OP_COUNT ? StackEffect(op, arg) : 0);
    if (after < 0) return -1;
    // A native operator or getdot may use two slots above the top for a moment.
    if (after + 2 > deepest) deepest = after + 2;
    // The spare slots count from the depth before the instruction too. Code that pushes one value
    // and returns it measures 3: depth 1 plus the two slots.
    if (depth + 2 > deepest) deepest = depth + 2;
    switch (op) {
      case OP_BRANCH:
        if (!reach(arg / 4, after)) return -1;
        continue;
      case OP_BRANCH_IF_ZERO: case OP_BRANCH_IF_NOT_ZERO: case OP_BRANCH_IF_ZERO_KEEP:
      case OP_BRANCH_IF_NOT_ZERO_KEEP: case OP_FORK:
        // Targets are byte offsets, so 12 means word 3. Both the target and the following
        // instruction are reached, with the same depth.
        if ((arg & 3) || !reach(arg / 4, after)) return -1;
        break;
      default:
        break;
    }
    if (!reach(next, after)) return -1;
  }
  return deepest;
}

gmFunctionObject* gmBuildFunctions(gmMachine* a_machine, const CompiledUnit& a_unit, bool a_debug,
                                   uint32_t a_sourceId, bool a_verify) {
  // Until the root is returned, the new objects are held only by local vectors, which a collection
  // would not see.
  gmGCDisabler noCollection(a_machine->GetGC());
  const size_t count = a_unit.functions.size();
  std::vector<gmFunctionObject*> objects(count);
  for (size_t i = 0; i < count; ++i) objects[i] = gmFunctionObject::New(a_machine);

  // Strings are made on first use, as names (persistent) or constants.
  std::vector<gmStringObject*> names(a_unit.strings.size(), nullptr);
  // Two caches, because one text can serve both as a name and as a constant, and the two are
  // allocated differently.
  std::vector<gmStringObject*> constants(a_unit.strings.size(), nullptr);
  // The index is taken by value, since callers pass the same code word as index and as result.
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
    // A copy, as the unit is const and gmMeasureStack reads its code afterwards.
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
          // Works for functions later in the unit and for the function itself, as every object
          // already exists.
          operand = objects[operand]->GetRef();
          break;
        default:
          break;
      }
      i += 2;
    }
    int maxStack = info.maxStack;
    if (a_verify) {
      const int measured = gmMeasureStack(info.code);
      if (measured < 0 || info.numParams < 0 || info.numLocals < 0 || maxStack < 0) return nullptr;
      // A stated size that is too small is raised, not refused.
      if (measured > maxStack) maxStack = measured;
    }
    gmFunctionObject* fn = objects[f];
    fn->SetCode(a_machine, code.data(), uint32_t(code.size() * 4), info.numParams, info.numLocals, maxStack);
    if (a_debug) {
      auto* debug = new gmFunctionDebug;
      debug->m_name = info.debugName;
      debug->m_localNames = info.localNames;
      debug->m_lines.reserve(info.lines.size());
      for (const auto& l : info.lines) debug->m_lines.push_back({l.offset, l.line});
      debug->m_sourceId = a_sourceId;
      // The function object takes ownership and deletes the record.
      fn->SetDebug(debug);
    }
    // If several functions are marked as root, the last one is returned.
    if (info.root) root = fn;
  }
  return root;
}
