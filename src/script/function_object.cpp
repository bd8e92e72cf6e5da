#include "script/function_object.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "script/bytecode/opcodes.h"
#include "script/fused_ops.h"
#include "script/machine.h"

using velm::bytecode::HasOperand;
using velm::bytecode::kOpcodes;
using velm::bytecode::Operand;
using velm::bytecode::OP_COUNT;

gmFunctionObject* gmFunctionObject::New(gmMachine* a_machine) {
  return a_machine->GetHeap().NewObject<gmFunctionObject>(gmHeap::POOL_FUNCTION);
}

gmFunctionObject* gmFunctionObject::NewNative(gmMachine* a_machine, gmCFunction a_fn, void* a_userData) {
  gmFunctionObject* f = New(a_machine);
  f->m_cFunction = a_fn;
  f->m_userData = a_userData;
  return f;
}

const char* gmFunctionObject::GetDebugName() const {
  return (m_debug && !m_debug->m_name.empty()) ? m_debug->m_name.c_str() : nullptr;
}

void gmFunctionObject::SetCode(gmMachine* a_machine, const uint32_t* a_code, uint32_t a_byteSize, int a_params,
                               int a_locals, int a_maxStack) {
  gmHeap& heap = a_machine->GetHeap();
  if (m_code) heap.Free(m_code);
  if (m_refs) heap.Free(m_refs);
  m_code = nullptr;
  m_refs = nullptr;
  m_numRefs = 0;
  m_codeSize = a_byteSize;
  m_numParams = a_params;
  m_numLocals = a_locals;
  m_maxStack = a_maxStack;
  m_frameNeed = a_params + a_locals + a_maxStack;
  if (a_byteSize == 0) return;
  m_code = static_cast<uint32_t*>(heap.Alloc(a_byteSize));
  std::memcpy(m_code, a_code, a_byteSize);

  // The distinct string and function operands, in order of first use.
  const uint32_t words = a_byteSize / 4;
  std::vector<uint32_t> refs;
  // A set beside the list: a function with many constants loads in linear time.
  std::unordered_set<uint32_t> seen;
  for (uint32_t i = 0; i < words;) {
    uint32_t op = m_code[i];
    if (!HasOperand(op)) {
      // Words outside the instruction set run as no-ops; making them nop
      // here keeps that check out of the interpreter's dispatch.
      if (op >= OP_COUNT) m_code[i] = velm::bytecode::OP_NOP;
      ++i;
      continue;
    }
    if (i + 1 >= words) break;
    Operand kind = kOpcodes[op].operand;
    if (kind == Operand::String || kind == Operand::Function) {
      const uint32_t ref = m_code[i + 1];
      if (seen.insert(ref).second) refs.push_back(ref);
    }
    i += 2;
  }
  if (!refs.empty()) {
    m_refs = static_cast<uint32_t*>(heap.Alloc(refs.size() * sizeof(uint32_t)));
    std::memcpy(m_refs, refs.data(), refs.size() * sizeof(uint32_t));
    m_numRefs = int32_t(refs.size());
  }
  // Fused runs answer for several instructions at once; code stored in debug
  // mode keeps one instruction per step for the debugger's hooks.
  if (!a_machine->GetDebugMode()) gmFuseCode(m_code, words);
}

namespace {

// A fusable operator that is not a comparison feeding a branch_if_zero (that
// pair is a run of its own).
bool IsPlainBinary(const uint32_t* a_code, uint32_t a_at, uint32_t a_words) {
  using namespace velm::bytecode;
  if (a_at >= a_words || !gmIsFusableBinary(a_code[a_at])) return false;
  const bool compare = a_code[a_at] >= OP_LT && a_code[a_at] <= OP_NEQ;
  return !(compare && a_at + GM_RUN_CMP_BRANCH < a_words && a_code[a_at + GM_RUN_CMP_BRANCH] == OP_BRANCH_IF_ZERO);
}

// A LOCAL_INT_OP or LOCAL_ONE_OP run: get_local x, then push_int k or
// push_int1, then a fusable operator.
bool IsLocalConstantOp(const uint32_t* a_run) {
  using namespace velm::bytecode;
  const uint32_t push = a_run[GM_RUN_AFTER_LOCAL];
  if (push == OP_PUSH_INT) return gmIsFusableBinary(a_run[GM_RUN_LOCAL_INT_OP]);
  return push == OP_PUSH_INT1 && gmIsFusableBinary(a_run[GM_RUN_LOCAL_ONE_OP]);
}

// The words of a concatenation chain starting at a_at, or 0 when none does:
// a first read, then operand, add pairs while they last (at most
// GM_RUN_CONCAT_MAX_OPERANDS operands), at least GM_RUN_CONCAT_MIN_ADDS of
// them, and a string constant among the operands (a chain of reads alone is
// more often int arithmetic, which its own runs do better). The interpreter
// walks the chain again with gmIsConcatStep; a chain whose walk would read
// past the code is left alone.
uint32_t ConcatChainSize(const uint32_t* a_code, uint32_t a_at, uint32_t a_words) {
  using namespace velm::bytecode;
  const uint32_t first = a_code[a_at];
  if (first != OP_PUSH_STRING && first != OP_GET_LOCAL && first != OP_GET_GLOBAL) return 0;
  bool constant = first == OP_PUSH_STRING;
  uint32_t at = a_at + GM_RUN_CONCAT_FIRST_SIZE;
  uint32_t operands = 1;
  for (; operands < GM_RUN_CONCAT_MAX_OPERANDS; ++operands) {
    if (at >= a_words) return 0;
    if (!gmIsConcatOperand(a_code[at])) break;
    const uint32_t size = gmConcatOperandSize(a_code[at]);
    if (at + size >= a_words) return 0;
    if (!gmIsConcatStep(a_code + at)) break;
    constant = constant || a_code[at] == OP_PUSH_STRING;
    at += size + 1;
  }
  if (operands < 1 + GM_RUN_CONCAT_MIN_ADDS || !constant) return 0;
  return at - a_at;
}

}  // namespace

void gmFuseCode(uint32_t* a_code, uint32_t a_words) {
  using namespace velm::bytecode;
  // Walks the original instruction starts; only the first word of a run changes.
  std::vector<uint32_t> loopEnds;  // INC_LOCAL_BRANCH runs, settled after the walk
  for (uint32_t i = 0; i < a_words;) {
    const uint32_t op = a_code[i];
    const uint32_t size = HasOperand(op) ? 2 : 1;
    const uint32_t* at = a_code + i;
    // Whether the word at offset a_k of a run starting here exists.
    auto has = [&](uint32_t a_k) { return i + a_k < a_words; };
    // A run starting with the second of two local reads (offsets from i).
    const uint32_t second = GM_RUN_AFTER_LOCAL;
    // Whether the fusable operator at offset a_op is followed by set_local.
    auto storedOp = [&](uint32_t a_op) {
      return has(a_op + GM_RUN_SET_LOCAL) && gmIsFusableBinary(at[a_op]) &&
             at[a_op + GM_RUN_SET_AFTER_OP] == OP_SET_LOCAL;
    };
    if (const uint32_t chain = ConcatChainSize(a_code, i, a_words)) {
      a_code[i] = op == OP_PUSH_STRING ? GM_FUSED_CONCAT_STRING
                  : op == OP_GET_LOCAL ? GM_FUSED_CONCAT_LOCAL
                                       : GM_FUSED_CONCAT_GLOBAL;
      // Nothing inside is fused: the chain's walk reads its words as compiled.
      i += chain;
      continue;
    }
    if (op == OP_GET_LOCAL && has(GM_RUN_INC_STORE_LOCAL) && at[GM_RUN_AFTER_LOCAL] == OP_PUSH_INT1 &&
        at[GM_RUN_INC_ADD] == OP_ADD && at[GM_RUN_INC_STORE] == OP_SET_LOCAL &&
        at[GM_RUN_INC_STORE_LOCAL] == at[GM_RUN_LOCAL]) {
      const bool branch = has(GM_RUN_INC_BRANCH_TARGET) && at[GM_RUN_INC_BRANCH] == OP_BRANCH;
      a_code[i] = branch ? GM_FUSED_INC_LOCAL_BRANCH : GM_FUSED_INC_LOCAL;
      if (branch) loopEnds.push_back(i);
    } else if (op == OP_GET_LOCAL && has(GM_RUN_AFTER_LOCAL) && at[GM_RUN_AFTER_LOCAL] == OP_RETURN_VALUE) {
      a_code[i] = GM_FUSED_RETURN_LOCAL;
    } else if (op == OP_GET_LOCAL && has(GM_RUN_METHOD_NAME) && at[GM_RUN_METHOD_DUP] == OP_DUP &&
               at[GM_RUN_METHOD_GETDOT] == OP_GETDOT) {
      a_code[i] = GM_FUSED_LOCAL_METHOD;
    } else if (op == OP_GET_LOCAL && has(GM_RUN_KEEP_READS + GM_RUN_AFTER_LOCALS) &&
               at[GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL && at[GM_RUN_KEEP_READS] == OP_GET_LOCAL &&
               at[GM_RUN_KEEP_READS + GM_RUN_LOCAL] == at[GM_RUN_LOCAL] &&
               at[GM_RUN_KEEP_READS + GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL &&
               at[GM_RUN_KEEP_READS + GM_RUN_SECOND_LOCAL] == at[GM_RUN_SECOND_LOCAL] &&
               at[GM_RUN_KEEP_READS + GM_RUN_AFTER_LOCALS] == OP_GETIND) {
      a_code[i] = GM_FUSED_LOCALS_GETIND_KEEP;
    } else if (op == OP_GET_LOCAL && has(GM_RUN_AFTER_LOCALS) && at[GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL &&
               at[GM_RUN_AFTER_LOCALS] == OP_GETIND) {
      const bool store = has(GM_RUN_GETIND_STORE_LOCAL) && at[GM_RUN_GETIND_STORE] == OP_SET_LOCAL;
      const bool operand = has(GM_RUN_GETIND_OP) && gmIsFusableBinary(at[GM_RUN_GETIND_OP]);
      a_code[i] = store ? GM_FUSED_LOCALS_GETIND_SET : operand ? GM_FUSED_LOCALS_GETIND_OP : GM_FUSED_LOCALS_GETIND;
    } else if (op == OP_GET_LOCAL && storedOp(GM_RUN_AFTER_LOCALS) && at[GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL) {
      a_code[i] = GM_FUSED_LOCALS_OP_SET;
    } else if (op == OP_GET_LOCAL && storedOp(GM_RUN_LOCAL_INT_OP) && at[GM_RUN_AFTER_LOCAL] == OP_PUSH_INT) {
      a_code[i] = GM_FUSED_LOCAL_INT_OP_SET;
    } else if (op == OP_GET_LOCAL && storedOp(GM_RUN_LOCAL_ONE_OP) && at[GM_RUN_AFTER_LOCAL] == OP_PUSH_INT1) {
      a_code[i] = GM_FUSED_LOCAL_ONE_OP_SET;
    } else if (op == OP_GET_LOCAL && has(second + GM_RUN_AFTER_LOCALS) && at[GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL &&
               at[second + GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL &&
               (at[second + GM_RUN_AFTER_LOCALS] == OP_GETIND ||
                IsPlainBinary(a_code, i + second + GM_RUN_AFTER_LOCALS, a_words))) {
      // Left alone: the next two reads and what follows make the better run.
    } else if (op == OP_GET_LOCAL && has(second + GM_RUN_LOCAL_INT_OP) && at[GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL &&
               IsLocalConstantOp(at + second)) {
      // Left alone: the next read, its constant and the operator make the better run.
    } else if (op == OP_GET_LOCAL && has(GM_RUN_AFTER_LOCALS) && at[GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL &&
               IsPlainBinary(a_code, i + GM_RUN_AFTER_LOCALS, a_words)) {
      a_code[i] = GM_FUSED_LOCALS_OP;
    } else if (op == OP_GET_LOCAL && has(GM_RUN_AFTER_LOCALS + GM_RUN_CMP_TARGET) &&
               at[GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL && at[GM_RUN_AFTER_LOCALS] >= OP_LT &&
               at[GM_RUN_AFTER_LOCALS] <= OP_NEQ && at[GM_RUN_AFTER_LOCALS + GM_RUN_CMP_BRANCH] == OP_BRANCH_IF_ZERO) {
      a_code[i] = GM_FUSED_LOCALS_CMP_BZ;
    } else if (op == OP_GET_LOCAL && has(GM_RUN_LOCAL_INT_OP) && at[GM_RUN_AFTER_LOCAL] == OP_PUSH_INT &&
               gmIsFusableBinary(at[GM_RUN_LOCAL_INT_OP])) {
      a_code[i] = GM_FUSED_LOCAL_INT_OP;
    } else if (op == OP_GET_LOCAL && has(GM_RUN_LOCAL_ONE_OP) && at[GM_RUN_AFTER_LOCAL] == OP_PUSH_INT1 &&
               gmIsFusableBinary(at[GM_RUN_LOCAL_ONE_OP])) {
      a_code[i] = GM_FUSED_LOCAL_ONE_OP;
    } else if (op == OP_GET_LOCAL && has(GM_RUN_SECOND_LOCAL) && at[GM_RUN_AFTER_LOCAL] == OP_GET_LOCAL) {
      a_code[i] = GM_FUSED_GET_LOCAL2;
    } else if (op == OP_GET_LOCAL && IsPlainBinary(a_code, i + GM_RUN_LOCAL_OP, a_words)) {
      a_code[i] = GM_FUSED_LOCAL_OP;
    } else if (op == OP_PUSH_INT && storedOp(GM_RUN_INT_OP)) {
      a_code[i] = GM_FUSED_INT_OP_SET;
    } else if (op == OP_PUSH_INT && has(GM_RUN_INT_OP) && gmIsFusableBinary(at[GM_RUN_INT_OP])) {
      a_code[i] = GM_FUSED_INT_OP;
    } else if (op == OP_PUSH_INT1 && storedOp(GM_RUN_ONE_OP)) {
      a_code[i] = GM_FUSED_ONE_OP_SET;
    } else if (op == OP_PUSH_INT1 && has(GM_RUN_ONE_OP) && gmIsFusableBinary(at[GM_RUN_ONE_OP])) {
      a_code[i] = GM_FUSED_ONE_OP;
    } else if (op == OP_PUSH_NULL && has(GM_RUN_NULL_GLOBAL_NAME) && at[GM_RUN_NULL_GLOBAL] == OP_GET_GLOBAL) {
      a_code[i] = GM_FUSED_NULL_GLOBAL;
    } else if (op >= OP_LT && op <= OP_NEQ && has(GM_RUN_CMP_TARGET) &&
               at[GM_RUN_CMP_BRANCH] == OP_BRANCH_IF_ZERO) {
      a_code[i] = GM_FUSED_LT_BZ + (op - OP_LT);
    }
    i += size;
  }
  // Loop ends, once every run is in place: an increment that branches to a
  // test of the same counter takes that test itself.
  for (const uint32_t i : loopEnds) {
    const uint32_t* run = a_code + i;
    const uint32_t target = run[GM_RUN_INC_BRANCH_TARGET] >> 2;
    const uint32_t* head = a_code + target;
    auto fits = [&](uint32_t a_k) { return target + a_k < a_words; };
    if (fits(GM_RUN_LOCAL_INT_OP + GM_RUN_CMP_TARGET) && head[0] == GM_FUSED_LOCAL_INT_OP &&
        head[GM_RUN_LOCAL] == run[GM_RUN_LOCAL] && gmIsFusedCompareBranch(head[GM_RUN_LOCAL_INT_OP])) {
      a_code[i] = GM_FUSED_INC_LOCAL_LOOP_K;
    } else if (fits(GM_RUN_AFTER_LOCALS + GM_RUN_CMP_TARGET) && head[0] == GM_FUSED_LOCALS_CMP_BZ &&
               head[GM_RUN_LOCAL] == run[GM_RUN_LOCAL] && gmIsFusedCompareBranch(head[GM_RUN_AFTER_LOCALS])) {
      a_code[i] = GM_FUSED_INC_LOCAL_LOOP_LOCALS;
    }
  }
}

void gmFunctionObject::SetDebug(gmFunctionDebug* a_debug) {
  delete m_debug;
  m_debug = a_debug;
}

int gmFunctionObject::LineAt(uint32_t a_offset) const {
  if (!m_debug) return 0;
  int line = 0;
  for (const gmLineEntry& e : m_debug->m_lines) {
    if (e.m_offset > a_offset) break;
    line = e.m_line;
  }
  return line;
}

void gmFunctionObject::Destruct(gmMachine* a_machine) {
  gmHeap& heap = a_machine->GetHeap();
  if (m_code) heap.Free(m_code);
  if (m_refs) heap.Free(m_refs);
  m_code = nullptr;
  m_refs = nullptr;
  delete m_debug;
  m_debug = nullptr;
}

int gmFunctionObject::Trace(gmMachine*, gmGarbageCollector* a_gc, int, bool& a_finished) {
  for (int i = 0; i < m_numRefs; ++i) a_gc->MarkObject(GetReference(i));
  a_finished = true;
  return m_numRefs + 1;
}
