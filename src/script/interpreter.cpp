// The byte-code interpreter: runs one thread until it yields, sleeps, blocks,
// finishes or fails. Instruction and stack positions live in locals and are
// written back to the thread only around calls, hooks and errors.
#include <cstddef>
#include <cstring>

#include "script/bytecode/opcodes.h"
#include "script/fused_ops.h"
#include "script/machine.h"
#include "script/operators.h"

using namespace velm::bytecode;

namespace {

// A table entry written by the interpreter: overwriting an entry the table
// holds is done in place (shading the old value, as Set does); insertion
// and removal by null go through Set.
inline void SetTableEntry(gmMachine* a_machine, gmTableObject* a_table, const gmVariable& a_key,
                          const gmVariable& a_value) {
  gmVariable* slot = a_value.m_type != GM_NULL ? a_table->ValueSlot(a_key) : nullptr;
  if (slot) {
    a_machine->GetGC().ShadeVariable(*slot);
    *slot = a_value;
  } else {
    a_table->Set(a_machine, a_key, a_value);
  }
}

// Where get_global last found each name in the global table, by the name's
// reference. Only a hint: the node it names is checked against the name on
// every use (the globals change and grow at any time), so a stale entry, or
// one left by another machine, just misses. One set per OS thread, as
// machines may run on several.
struct GlobalHint {
  uint32_t m_name;
  int32_t m_node;
};
constexpr uint32_t kGlobalHints = 256;
thread_local GlobalHint t_globalHints[kGlobalHints];

// A global not where its hint says: looked up, and the hint set again.
__attribute__((noinline)) gmVariable ReadGlobalLookup(const gmTableObject* a_globals, uint32_t a_name,
                                                      GlobalHint& a_hint) {
  const gmVariable key = gmVariable::Object(GM_STRING, static_cast<gmObject*>(gmRangeDecode(a_name)));
  a_hint.m_name = a_name;
  const gmVariable* slot = a_globals->FindNode(key, &a_hint.m_node);
  return slot ? *slot : gmVariable::Null();
}

// A global's value, as m_globals->Get(name) gives it. Always inlined: most
// calls start with one (the callee named by a global).
__attribute__((always_inline)) inline gmVariable ReadGlobal(const gmTableObject* a_globals, uint32_t a_name) {
  GlobalHint& hint = t_globalHints[(a_name >> 2) & (kGlobalHints - 1)];
  if (hint.m_name == a_name) {
    if (const gmVariable* slot = a_globals->AtHint(GM_STRING, a_name, hint.m_node)) return *slot;
  }
  return ReadGlobalLookup(a_globals, a_name, hint);
}

// A concatenation chain (fused_ops.h) whose first operand is the string
// a_first: when every other operand is a string, an int or a float and the
// whole text fits the machine's limit, puts in *a_out the string the adds
// one by one end with (same text, same hash, interned the same way) without
// making the strings between, and returns the word after the chain.
// Otherwise returns null and nothing is made: the chain runs as stored, with
// the errors it always had.
__attribute__((noinline)) const uint32_t* ConcatChain(gmMachine* a_machine, const uint32_t* a_run,
                                                      const gmVariable* a_fp, const gmStringObject* a_first,
                                                      gmVariable* a_out) {
  struct Piece {
    const char* m_text;
    int m_length;
  };
  Piece pieces[GM_RUN_CONCAT_MAX_OPERANDS];
  char numbers[GM_RUN_CONCAT_MAX_OPERANDS][GM_CONCAT_BUFFER];
  size_t total = size_t(a_first->GetLength());
  uint32_t hash = a_first->GetHash();
  int n = 0;
  const uint32_t* at = a_run + GM_RUN_CONCAT_FIRST_SIZE;
  for (uint32_t operands = 1; operands < GM_RUN_CONCAT_MAX_OPERANDS && gmIsConcatStep(at); ++operands) {
    const uint32_t op = at[0];
    gmVariable v = gmVariable::Null();
    switch (op) {
      case OP_PUSH_STRING: v = gmVariable::Object(GM_STRING, static_cast<gmObject*>(gmRangeDecode(at[1]))); break;
      case OP_GET_LOCAL: v = a_fp[int(at[1])]; break;
      case OP_GET_GLOBAL: v = ReadGlobal(a_machine->GetGlobals(), at[1]); break;
      case OP_PUSH_INT: v.SetInt(int32_t(at[1])); break;
      case OP_PUSH_INT0: v.SetInt(0); break;
      case OP_PUSH_INT1: v.SetInt(1); break;
      default: {  // push_float
        float f;
        std::memcpy(&f, &at[1], sizeof f);
        v.SetFloat(f);
        break;
      }
    }
    uint32_t pieceHash;
    Piece& p = pieces[n];
    if (v.m_type == GM_STRING) {
      const gmStringObject* s = v.GetStringObject();
      p.m_text = s->GetString();
      p.m_length = s->GetLength();
      pieceHash = s->GetHash();
    } else if (v.m_type == GM_INT || v.m_type == GM_FLOAT) {
      p.m_text = gmConcatText(v, numbers[n], &p.m_length);
      pieceHash = gmStringObject::HashText(p.m_text, p.m_length);
    } else {
      return nullptr;  // an operator of another type, or an error, as stored
    }
    total += size_t(p.m_length);
    hash = gmStringObject::HashJoin(hash, p.m_length, pieceHash);
    ++n;
    at += gmConcatOperandSize(op) + 1;
  }
  // Past the limit one of the adds fails: let it, as it always did.
  if (total > a_machine->GetHeap().MaxStringLength()) return nullptr;
  char* text = a_machine->Scratch(total + 1);
  size_t length = size_t(a_first->GetLength());
  std::memcpy(text, a_first->GetString(), length);
  for (int i = 0; i < n; ++i) {
    std::memcpy(text + length, pieces[i].m_text, size_t(pieces[i].m_length));
    length += size_t(pieces[i].m_length);
  }
  *a_out = gmVariable::String(a_machine->GetHeap().AllocStringHashed(text, int(total), hash));
  return at;
}

// What an int result on its way to the top of the stack can meet next
// (int_result in the interpreter): an int operator with the value below, a
// constant operator run, a fused compare-and-branch, or a store into a
// local, a container or a member of `this`.
constexpr uint8_t kChainNone = 0;
constexpr uint8_t kChainBinary = 1;
constexpr uint8_t kChainConstant = 2;
constexpr uint8_t kChainCompareBranch = 3;
constexpr uint8_t kChainStore = 4;
constexpr uint8_t kChainSetInd = 5;  // a store of the result into a container
constexpr uint8_t kChainSetThis = 6;  // a store of the result into a member of `this`
constexpr uint8_t kChainCall = 7;     // the result is a call's last argument
constexpr uint8_t kChainReturn = 8;   // the result is returned

struct IntChainTable {
  uint8_t m_kind[GM_FUSED_END] = {};
  constexpr IntChainTable() {
    for (uint32_t op = OP_ADD; op <= OP_NEQ; ++op) m_kind[op] = op == OP_BITINV ? kChainNone : kChainBinary;
    for (uint32_t op = GM_FUSED_LT_BZ; op <= GM_FUSED_NEQ_BZ; ++op) m_kind[op] = kChainCompareBranch;
    m_kind[GM_FUSED_INT_OP] = m_kind[GM_FUSED_ONE_OP] = kChainConstant;
    m_kind[GM_FUSED_INT_OP_SET] = m_kind[GM_FUSED_ONE_OP_SET] = kChainConstant;
    m_kind[OP_SET_LOCAL] = kChainStore;
    m_kind[OP_SETIND] = kChainSetInd;
    m_kind[OP_SET_THIS_MEMBER] = kChainSetThis;
    m_kind[OP_CALL] = kChainCall;
    m_kind[OP_RETURN_VALUE] = kChainReturn;
  }
  constexpr uint8_t operator[](uint32_t a_op) const { return m_kind[a_op]; }
};
constexpr IntChainTable kIntChain;

}  // namespace

inline void gmMachine::PushFrame(gmThread* a_thread, const uint32_t* a_returnAddress, const uint32_t* a_returnCode,
                                 int a_returnBase, uint32_t a_flags) {
  // The free list's head without a call; NewFrame when it is empty.
  gmStackFrame* frame = m_freeFrames;
  if (frame) {
    m_freeFrames = frame->m_prev;
  } else {
    frame = NewFrame();
  }
  frame->m_prev = a_thread->m_frame;
  frame->m_returnAddress = a_returnAddress;
  frame->m_returnCode = a_returnCode;
  frame->m_returnBase = a_returnBase;
  frame->m_flags = a_flags;
  a_thread->m_frame = frame;
}

void gmMachine::LogCallStack(gmThread* a_thread) {
  const gmVariable* stack = a_thread->m_stack;
  int base = a_thread->m_base;
  const uint32_t* ip = a_thread->m_instruction;
  auto functionAt = [&](int b) -> const gmFunctionObject* {
    if (b < 1 || b > a_thread->m_top) return nullptr;
    const gmVariable& v = stack[b - 1];
    return v.m_type == GM_FUNCTION ? v.GetFunctionObject() : nullptr;
  };
  auto lineOf = [](const gmFunctionObject* f, const uint32_t* at) {
    if (!f || !at || f->IsNative() || !f->GetCode()) return 0;
    ptrdiff_t words = at - f->GetCode();
    if (words <= 0) return f->LineAt(0);
    return f->LineAt(uint32_t(words - 1) * 4);
  };

  const gmFunctionObject* fn = functionAt(base);
  int line = lineOf(fn, ip);
  const char* text = nullptr;
  const char* fileName = nullptr;
  const gmFunctionDebug* debug = fn ? fn->GetDebug() : nullptr;
  if (debug && GetSource(debug->m_sourceId, &text, &fileName)) {
    // The source line's text, at most 79 characters.
    const char* s = text;
    for (int l = 1; l < line && *s; ++s)
      if (*s == '\n') ++l;
    char lineText[80];
    int n = 0;
    while (s[n] && s[n] != '\n' && s[n] != '\r' && n < 79) {
      lineText[n] = s[n];
      ++n;
    }
    lineText[n] = 0;
    AddLogEntry("\r\n%s(%d) : %s", fileName, line, lineText);
  } else {
    AddLogEntry("\r\nunknown(%d) : ", line);
  }

  AddLogEntry("\r\ncallstack..");
  const gmStackFrame* frame = a_thread->m_frame;
  // A native function that failed is not a frame of its own: the report
  // starts at the script function that called it.
  while (fn || frame) {
    const char* name = (fn && fn->GetDebugName()) ? fn->GetDebugName() : "__unknown";
    AddLogEntry("%3d: %s", lineOf(fn, ip), name);
    if (!frame || !frame->m_returnAddress) break;
    ip = frame->m_returnAddress;
    base = frame->m_returnBase;
    fn = functionAt(base);
    frame = frame->m_prev;
  }
  AddLogEntry("%s", "");
}

gmThreadState gmMachine::Interpret(gmThread* t, gmVariable* a_return) {
  gmVariable* stack;
  gmVariable* sp;
  int base;
  gmVariable* fp;  // stack + base: the frame's locals, kept in step with both
  const uint32_t* ip;
  const uint32_t* code = nullptr;
  gmGarbageCollector& gc = GetGC();
  gmObject* scriptFn = nullptr;
  int numArgs = 0;
  uint32_t callFlags = GM_FRAME_NONE;
  const uint32_t* callReturn = nullptr;  // where the frame of the next call returns to
  int32_t acc = 0;  // an int result on its way to the top of the stack (int_result)

#define SAVE()                             \
  do {                                     \
    t->m_top = int(sp - stack);            \
    t->m_base = base;                      \
    t->m_instruction = ip;                 \
  } while (0)
#define LOAD()                                                       \
  do {                                                               \
    stack = t->m_stack;                                              \
    sp = stack + t->m_top;                                           \
    base = t->m_base;                                                \
    fp = stack + base;                                               \
    ip = t->m_instruction;                                           \
    code = fp[-1].GetFunctionObject()->GetCode();           \
  } while (0)
#define NAME_VALUE(ref) gmVariable::Object(GM_STRING, static_cast<gmObject*>(gmRangeDecode(ref)))

  // Each instruction's handler, then each fused run's, as their rows name
  // them: the numbers index this table.
#define GM_DISPATCH_OP(a_enum, a_name, a_operand, a_stack, a_handler) &&L_##a_handler,
#define GM_DISPATCH_FUSED(a_enum, a_handler) &&L_FUSED_##a_handler,
  static const void* const kDispatch[] = {GM_OPCODES(GM_DISPATCH_OP) GM_FUSED_OPS(GM_DISPATCH_FUSED)};
#undef GM_DISPATCH_OP
#undef GM_DISPATCH_FUSED
  static_assert(sizeof(kDispatch) / sizeof(kDispatch[0]) == GM_FUSED_END, "one dispatch entry per word");
  // The loop table while the running thread must look whether to stop.
#define GM_POLL_OP(a_enum, a_name, a_operand, a_stack, a_handler) &&poll_interrupt,
#define GM_POLL_FUSED(a_enum, a_handler) &&poll_interrupt,
  static const void* const kPollDispatch[] = {GM_OPCODES(GM_POLL_OP) GM_FUSED_OPS(GM_POLL_FUSED)};
#undef GM_POLL_OP
#undef GM_POLL_FUSED
  if (__builtin_expect(!t, 0)) {
    // The machine's constructor asks for the two tables.
    s_loopTables[0] = kDispatch;
    s_loopTables[1] = kPollDispatch;
    return GM_THREAD_KILLED;
  }

  stack = t->m_stack;
  sp = stack + t->m_top;
  base = t->m_base;
  fp = stack + base;
  ip = t->m_instruction;

  if (t->m_killRequested) {
    KillThread(t);
    return GM_THREAD_KILLED;
  }
  if (t->m_pendingCall >= 0) {
    numArgs = t->m_pendingCall;
    t->m_pendingCall = -1;
    callReturn = nullptr;
    if (!t->m_frame && sp - numArgs - 1 == stack + 1 && m_hooks.m_machineCallback)
      m_hooks.m_machineCallback(this, GM_MACHINE_THREAD_CREATE, t);
    goto do_call;
  }
  if (!ip) {
    // A thread whose bottom call was a native function that yielded or slept.
    KillThread(t);
    return GM_THREAD_KILLED;
  }
  code = fp[-1].GetFunctionObject()->GetCode();

  {
    uint32_t op;

// Function objects hold only opcodes of the set and of the fused runs:
// storing code turns any other word into nop.
#if defined(GM_INSTRUCTION_BUDGET)
#define DISPATCH()                                            \
  do {                                                        \
    if (--m_instructionBudget < 0) goto budget_exhausted;     \
    op = *ip++;                                               \
    goto* kDispatch[op];                                      \
  } while (0)
#else
#define DISPATCH()          \
  do {                      \
    op = *ip++;             \
    goto* kDispatch[op];    \
  } while (0)
#endif

// The dispatch at each loop end (backward branch, fused or not) and into each
// script call goes through the machine's loop table: normally the same
// handlers, one load more than DISPATCH; after an interrupt request, or
// while a time limit is set, every entry leads to poll_interrupt. A spinning
// script passes one of these dispatches, so an interrupt always reaches it,
// and the check costs nothing else on the way.
#if defined(GM_INSTRUCTION_BUDGET)
#define DISPATCH_POLLED()                                                 \
  do {                                                                    \
    if (--m_instructionBudget < 0) goto budget_exhausted;                 \
    op = *ip++;                                                           \
    goto* m_loopDispatch.load(std::memory_order_relaxed)[op];             \
  } while (0)
#else
#define DISPATCH_POLLED()                                     \
  do {                                                        \
    op = *ip++;                                               \
    goto* m_loopDispatch.load(std::memory_order_relaxed)[op]; \
  } while (0)
#endif

// The end of every operator instruction: done, failed, or a script operator
// to call with the operands as its parameters.
#define FINISH_OPERATOR(status, pops, args, flags) \
  do {                                             \
    const gmOpStatus finished_ = (status);         \
    if (finished_ == GM_OP_OK) {                   \
      sp -= (pops);                                \
      DISPATCH();                                  \
    }                                              \
    if (finished_ == GM_OP_FAILED) goto error;     \
    numArgs = (args);                              \
    callFlags = (flags);                           \
    goto call_operator;                            \
  } while (0)

    DISPATCH();

  L_NOP:
    DISPATCH();

  // ip is at the run's second word on entry: the run starts at ip - 1, and
  // its words are at the GM_RUN_ offsets from there.
  L_FUSED_GET_LOCAL2: {
    const uint32_t* run = ip - 1;
    sp[0] = fp[int(run[GM_RUN_LOCAL])];
    sp[1] = fp[int(run[GM_RUN_SECOND_LOCAL])];
    sp += 2;
    ip = run + GM_RUN_GET_LOCAL2_SIZE;
    DISPATCH();
  }
  L_FUSED_INC_LOCAL: {
    const uint32_t* run = ip - 1;
    gmVariable* local = fp + int(run[GM_RUN_LOCAL]);
    if (local->m_type == GM_INT) {
      local->SetInt(int32_t(uint32_t(local->m_int) + 1u));
      ip = run + GM_RUN_INC_SIZE;
      DISPATCH();
    }
    *sp++ = *local;  // not an int: the run goes on one instruction at a time
    ip = run + GM_RUN_AFTER_LOCAL;
    DISPATCH();
  }
  // The end of a loop whose test is not one of this counter (those are the
  // LOOP runs below): the increment, then the branch.
  L_FUSED_INC_LOCAL_BRANCH: {
    const uint32_t* run = ip - 1;
    gmVariable* local = fp + int(run[GM_RUN_LOCAL]);
    if (local->m_type == GM_INT) {
      local->SetInt(int32_t(uint32_t(local->m_int) + 1u));
      ip = code + (run[GM_RUN_INC_BRANCH_TARGET] >> 2);
      DISPATCH_POLLED();
    }
    *sp++ = *local;
    ip = run + GM_RUN_AFTER_LOCAL;
    DISPATCH();
  }
  // The end of a loop whose test is known to be of this counter: against a
  // constant, or against a local that holds an int.
  // Two labels on one handler, as their rows name them: merged into one, they
  // change how the compiler lays out the whole dispatch.
  L_FUSED_INC_LOCAL_LOOP_K:
  L_FUSED_INC_LOCAL_LOOP_LOCALS: {
    const uint32_t* run = ip - 1;
    gmVariable* local = fp + int(run[GM_RUN_LOCAL]);
    if (local->m_type == GM_INT) {
      const int32_t next = int32_t(uint32_t(local->m_int) + 1u);
      local->SetInt(next);
      const uint32_t* head = code + (run[GM_RUN_INC_BRANCH_TARGET] >> 2);
      if (op == GM_FUSED_INC_LOCAL_LOOP_K) {
        const uint32_t* cmp = head + GM_RUN_LOCAL_INT_OP;
        ip = gmCompare(*cmp - GM_FUSED_LT_BZ + OP_LT, next, int32_t(head[GM_RUN_LOCAL_INT_K]))
                 ? cmp + GM_RUN_CMP_SIZE
                 : code + (cmp[GM_RUN_CMP_TARGET] >> 2);
        DISPATCH_POLLED();
      }
      const gmVariable& limit = fp[int(head[GM_RUN_SECOND_LOCAL])];
      if (limit.m_type == GM_INT) {
        const uint32_t* cmp = head + GM_RUN_AFTER_LOCALS;
        ip = gmCompare(*cmp - GM_FUSED_LT_BZ + OP_LT, next, limit.m_int) ? cmp + GM_RUN_CMP_SIZE
                                                                           : code + (cmp[GM_RUN_CMP_TARGET] >> 2);
        DISPATCH_POLLED();
      }
      ip = head;  // the test as stored
      DISPATCH_POLLED();
    }
    *sp++ = *local;  // not an int: the run goes on one instruction at a time
    ip = run + GM_RUN_AFTER_LOCAL;
    DISPATCH();
  }
  // get_local a, get_local b, then the comparison word (already fused with
  // its branch_if_zero, whose target follows).
  L_FUSED_LOCALS_CMP_BZ: {
    const uint32_t* run = ip - 1;
    const gmVariable& x = fp[int(run[GM_RUN_LOCAL])];
    const gmVariable& y = fp[int(run[GM_RUN_SECOND_LOCAL])];
    if (x.m_type == GM_INT && y.m_type == GM_INT) {
      const uint32_t* cmp = run + GM_RUN_AFTER_LOCALS;
      const uint32_t w = *cmp;
      const bool holds = gmCompare(w >= GM_FUSED_LT_BZ ? w - GM_FUSED_LT_BZ + OP_LT : w, x.m_int, y.m_int);
      ip = holds ? cmp + GM_RUN_CMP_SIZE : code + (cmp[GM_RUN_CMP_TARGET] >> 2);
      DISPATCH();
    }
    goto L_FUSED_GET_LOCAL2;  // otherwise the two reads, then the comparison as stored
  }
  L_FUSED_LOCALS_OP: {
    const uint32_t* run = ip - 1;
    const gmVariable& x = fp[int(run[GM_RUN_LOCAL])];
    const gmVariable& y = fp[int(run[GM_RUN_SECOND_LOCAL])];
    int32_t r;
    if (x.m_type == GM_INT && y.m_type == GM_INT && gmFusedIntOp(run[GM_RUN_AFTER_LOCALS], x.m_int, y.m_int, &r)) {
      acc = r;
      ip = run + GM_RUN_LOCALS_OP_SIZE;
      goto int_result;
    }
    goto L_FUSED_GET_LOCAL2;  // otherwise the two reads, then the operator as stored
  }
  L_FUSED_LOCALS_GETIND: {
    const uint32_t* run = ip - 1;
    const gmVariable& c = fp[int(run[GM_RUN_LOCAL])];
    if (c.m_type == GM_TABLE) {
      *sp++ = c.GetTableObject()->Get(fp[int(run[GM_RUN_SECOND_LOCAL])]);
      ip = run + GM_RUN_LOCALS_OP_SIZE;
      DISPATCH();
    }
    goto L_FUSED_GET_LOCAL2;  // otherwise the two reads, then the getind as stored
  }
  // An element read and at once an operand: two ints give an int result;
  // anything else finds the element pushed and the operator as stored.
  L_FUSED_LOCALS_GETIND_OP: {
    const uint32_t* run = ip - 1;
    const gmVariable& c = fp[int(run[GM_RUN_LOCAL])];
    if (c.m_type == GM_TABLE) {
      const gmVariable v = c.GetTableObject()->Get(fp[int(run[GM_RUN_SECOND_LOCAL])]);
      int32_t r;
      if (v.m_type == GM_INT && sp[-1].m_type == GM_INT &&
          gmFusedIntOp(run[GM_RUN_GETIND_OP], sp[-1].m_int, v.m_int, &r)) {
        --sp;
        acc = r;
        ip = run + GM_RUN_GETIND_OP_SIZE;
        goto int_result;
      }
      *sp++ = v;
      ip = run + GM_RUN_GETIND_OP;
      DISPATCH();
    }
    goto L_FUSED_GET_LOCAL2;  // otherwise the two reads, then the rest as stored
  }
  // A method of a table in a local: the name the table holds, as getdot
  // reads it; any other case goes on from the dup as stored.
  L_FUSED_LOCAL_METHOD: {
    const uint32_t* run = ip - 1;
    const gmVariable& self = fp[int(run[GM_RUN_LOCAL])];
    sp[0] = self;
    if (self.m_type == GM_TABLE) {
      const gmVariable v = self.GetTableObject()->Get(NAME_VALUE(run[GM_RUN_METHOD_NAME]));
      if (v.m_type != GM_NULL) {
        sp[1] = v;
        sp += 2;
        ip = run + GM_RUN_METHOD_SIZE;
        DISPATCH();
      }
    }
    ++sp;
    ip = run + GM_RUN_METHOD_DUP;
    DISPATCH();
  }
  L_FUSED_LOCALS_GETIND_KEEP: {
    const uint32_t* run = ip - 1;
    const gmVariable& c = fp[int(run[GM_RUN_LOCAL])];
    if (c.m_type == GM_TABLE) {
      const gmVariable& k = fp[int(run[GM_RUN_SECOND_LOCAL])];
      sp[2] = c.GetTableObject()->Get(k);
      sp[0] = c;
      sp[1] = k;
      sp += 3;
      ip = run + GM_RUN_KEEP_SIZE;
      DISPATCH();
    }
    goto L_FUSED_GET_LOCAL2;  // otherwise the first two reads, then the rest as stored
  }
  L_FUSED_LOCALS_GETIND_SET: {
    const uint32_t* run = ip - 1;
    const gmVariable& c = fp[int(run[GM_RUN_LOCAL])];
    if (c.m_type == GM_TABLE) {
      const gmVariable v = c.GetTableObject()->Get(fp[int(run[GM_RUN_SECOND_LOCAL])]);
      gmVariable* local = fp + int(run[GM_RUN_GETIND_STORE_LOCAL]);
      if (local->m_type > GM_LAST_VALUE_TYPE && gc.IsRunning()) gc.Shade(local->GetObject());
      *local = v;
      ip = run + GM_RUN_GETIND_SET_SIZE;
      DISPATCH();
    }
    goto L_FUSED_GET_LOCAL2;  // otherwise the two reads, then the rest as stored
  }
  // get_local x, push_int k (or push_int1), then the operator word, which may
  // itself start a compare-and-branch.
  L_FUSED_LOCAL_INT_OP:
  L_FUSED_LOCAL_ONE_OP: {
    const uint32_t* run = ip - 1;
    const gmVariable& local = fp[int(run[GM_RUN_LOCAL])];
    const bool one = op == GM_FUSED_LOCAL_ONE_OP;
    const int32_t k = one ? 1 : int32_t(run[GM_RUN_LOCAL_INT_K]);
    const uint32_t* opWord = run + (one ? GM_RUN_LOCAL_ONE_OP : GM_RUN_LOCAL_INT_OP);
    if (local.m_type == GM_INT) {
      const uint32_t next = *opWord;
      int32_t r;
      if (gmIsFusedCompareBranch(next)) {
        ip = gmCompare(next - GM_FUSED_LT_BZ + OP_LT, local.m_int, k) ? opWord + GM_RUN_CMP_SIZE
                                                                       : code + (opWord[GM_RUN_CMP_TARGET] >> 2);
        DISPATCH();
      }
      if (gmFusedIntOp(next, local.m_int, k, &r)) {
        acc = r;
        ip = opWord + 1;
        goto int_result;
      }
    }
    *sp++ = local;  // otherwise one instruction at a time, from the push
    ip = run + GM_RUN_AFTER_LOCAL;
    DISPATCH();
  }
  // push_int k (or push_int1), then the operator word.
  L_FUSED_INT_OP: {
    const uint32_t* run = ip - 1;
    const bool one = op == GM_FUSED_ONE_OP;
    const uint32_t* opWord = one ? run + GM_RUN_ONE_OP : run + GM_RUN_INT_OP;
    const int32_t k = one ? 1 : int32_t(run[GM_RUN_INT_K]);
    gmVariable* a = sp - 1;
    if (a->m_type == GM_INT) {
      const uint32_t next = *opWord;
      int32_t r;
      if (gmIsFusedCompareBranch(next)) {
        const bool holds = gmCompare(next - GM_FUSED_LT_BZ + OP_LT, a->m_int, k);
        --sp;
        ip = holds ? opWord + GM_RUN_CMP_SIZE : code + (opWord[GM_RUN_CMP_TARGET] >> 2);
        DISPATCH();
      }
      if (gmFusedIntOp(next, a->m_int, k, &r)) {
        --sp;
        acc = r;
        ip = opWord + 1;
        goto int_result;
      }
    }
    sp->SetInt(k);  // otherwise the push, then the operator as stored
    ++sp;
    ip = opWord;
    DISPATCH();
  }
  // The *_SET runs: an int result goes into the local named after the
  // set_local that ends the run, with that instruction's write barrier.
#define STORE_INT_LOCAL(opWord, value)                                                   \
  do {                                                                                   \
    gmVariable* dst_ = fp + int((opWord)[GM_RUN_SET_LOCAL]);                             \
    if (dst_->m_type > GM_LAST_VALUE_TYPE && gc.IsRunning()) gc.Shade(dst_->GetObject()); \
    dst_->SetInt(value);                                                                 \
    ip = (opWord) + GM_RUN_SET_SIZE;                                                     \
  } while (0)
  L_FUSED_LOCALS_OP_SET: {
    const uint32_t* run = ip - 1;
    const gmVariable& x = fp[int(run[GM_RUN_LOCAL])];
    const gmVariable& y = fp[int(run[GM_RUN_SECOND_LOCAL])];
    const uint32_t* opWord = run + GM_RUN_AFTER_LOCALS;
    int32_t r;
    if (x.m_type == GM_INT && y.m_type == GM_INT && gmFusedIntOp(*opWord, x.m_int, y.m_int, &r)) {
      STORE_INT_LOCAL(opWord, r);
      DISPATCH();
    }
    goto L_FUSED_GET_LOCAL2;  // otherwise the two reads, then the rest as stored
  }
  L_FUSED_LOCAL_INT_OP_SET: {
    const uint32_t* run = ip - 1;
    const gmVariable& local = fp[int(run[GM_RUN_LOCAL])];
    const bool one = op == GM_FUSED_LOCAL_ONE_OP_SET;
    const int32_t k = one ? 1 : int32_t(run[GM_RUN_LOCAL_INT_K]);
    const uint32_t* opWord = run + (one ? GM_RUN_LOCAL_ONE_OP : GM_RUN_LOCAL_INT_OP);
    int32_t r;
    if (local.m_type == GM_INT && gmFusedIntOp(*opWord, local.m_int, k, &r)) {
      STORE_INT_LOCAL(opWord, r);
      DISPATCH();
    }
    *sp++ = local;  // otherwise one instruction at a time, from the push
    ip = run + GM_RUN_AFTER_LOCAL;
    DISPATCH();
  }
  L_FUSED_INT_OP_SET: {
    const uint32_t* run = ip - 1;
    const bool one = op == GM_FUSED_ONE_OP_SET;
    const uint32_t* opWord = one ? run + GM_RUN_ONE_OP : run + GM_RUN_INT_OP;
    const int32_t k = one ? 1 : int32_t(run[GM_RUN_INT_K]);
    const gmVariable& a = sp[-1];
    int32_t r;
    if (a.m_type == GM_INT && gmFusedIntOp(*opWord, a.m_int, k, &r)) {
      --sp;
      STORE_INT_LOCAL(opWord, r);
      DISPATCH();
    }
    sp->SetInt(k);  // otherwise the push, then the rest as stored
    ++sp;
    ip = opWord;
    DISPATCH();
  }
#undef STORE_INT_LOCAL
  // get_local x, then an operator on the value below and x.
  L_FUSED_LOCAL_OP: {
    const uint32_t* run = ip - 1;
    const gmVariable& y = fp[int(run[GM_RUN_LOCAL])];
    gmVariable* a = sp - 1;
    int32_t r;
    if (a->m_type == GM_INT && y.m_type == GM_INT && gmFusedIntOp(run[GM_RUN_LOCAL_OP], a->m_int, y.m_int, &r)) {
      --sp;
      acc = r;
      ip = run + GM_RUN_LOCAL_OP_SIZE;
      goto int_result;
    }
    *sp++ = y;  // otherwise the read, then the operator as stored
    ip = run + GM_RUN_LOCAL_OP;
    DISPATCH();
  }
  L_FUSED_RETURN_LOCAL: {
    const uint32_t* run = ip - 1;
    *sp = fp[int(run[GM_RUN_LOCAL])];
    ++sp;
    ip = run + GM_RUN_LOCAL_OP_SIZE;  // where return_value would have left it
    goto do_return;
  }
  L_FUSED_NULL_GLOBAL: {
    const uint32_t* run = ip - 1;
    sp[0].SetNull();
    sp[1] = ReadGlobal(m_globals, run[GM_RUN_NULL_GLOBAL_NAME]);
    sp += 2;
    ip = run + GM_RUN_NULL_GLOBAL_SIZE;
    DISPATCH();
  }
  // A concatenation chain: made in one piece when its first operand is a
  // string and strings still add with the built-in add (a host may set its
  // own); otherwise the first operand pushed and the rest as stored.
  L_FUSED_CONCAT: {
    const uint32_t* run = ip - 1;
    const gmVariable first = op == GM_FUSED_CONCAT_STRING ? NAME_VALUE(run[1])
                             : op == GM_FUSED_CONCAT_LOCAL ? fp[int(run[1])]
                                                           : ReadGlobal(m_globals, run[1]);
    if (first.m_type == GM_STRING && m_types.GetNativeOperator(GM_STRING, GM_OP_ADD) == gmBuiltinStringAdd()) {
      if (const uint32_t* end = ConcatChain(this, run, fp, first.GetStringObject(), sp)) {
        ++sp;
        ip = end;
        DISPATCH();
      }
    }
    *sp++ = first;
    ip = run + GM_RUN_CONCAT_FIRST_SIZE;
    DISPATCH();
  }
  // The int result of a fused run (acc) belongs on top of the stack, at sp,
  // and ip is at the next instruction. While that instruction is an int
  // operator on the result, or stores it in a local, it is done here without
  // a trip through the stack; anything else finds the result pushed. The
  // kinds are told apart by plain branches: one jump through a table here,
  // shared by every step, was measured to be mispredicted so often that
  // int-heavy loops ran 40% slower.
  int_result:
    for (;;) {
      const uint32_t w = *ip;
      const uint8_t kind = kIntChain[w];
      int32_t r;
      if (kind == kChainNone) break;
      if (kind == kChainBinary) {
        // The value below is the operator's left operand.
        if (sp[-1].m_type != GM_INT || !gmFusedIntOp(w, sp[-1].m_int, acc, &r)) break;
        --sp;
        acc = r;
        ++ip;
      } else if (kind == kChainConstant) {
        const bool one = w == GM_FUSED_ONE_OP || w == GM_FUSED_ONE_OP_SET;
        const uint32_t* opWord = ip + (one ? GM_RUN_ONE_OP : GM_RUN_INT_OP);
        const int32_t k = one ? 1 : int32_t(ip[GM_RUN_INT_K]);
        const uint32_t next = *opWord;
        if (gmIsFusedCompareBranch(next)) {
          ip = gmCompare(next - GM_FUSED_LT_BZ + OP_LT, acc, k) ? opWord + GM_RUN_CMP_SIZE
                                                                : code + (opWord[GM_RUN_CMP_TARGET] >> 2);
          DISPATCH();
        }
        if (!gmFusedIntOp(next, acc, k, &r)) break;
        acc = r;
        if (w == GM_FUSED_INT_OP_SET || w == GM_FUSED_ONE_OP_SET) {
          ip = opWord + GM_RUN_SET_AFTER_OP;  // on to its set_local
        } else {
          ip = opWord + 1;
        }
      } else if (kind == kChainCompareBranch) {
        if (sp[-1].m_type != GM_INT) break;
        --sp;
        ip = gmCompare(w - GM_FUSED_LT_BZ + OP_LT, sp->m_int, acc) ? ip + GM_RUN_CMP_SIZE
                                                                   : code + (ip[GM_RUN_CMP_TARGET] >> 2);
        DISPATCH();
      } else if (kind == kChainStore) {
        gmVariable* local = fp + int(ip[1]);
        if (local->m_type > GM_LAST_VALUE_TYPE && gc.IsRunning()) gc.Shade(local->GetObject());
        local->SetInt(acc);
        ip += 2;
        DISPATCH();
      } else {
        // setind, set_this_member, call or return_value: the result pushed
        // (the value stored, the last argument, the value returned), then
        // straight on to the instruction without a dispatch.
        sp->SetInt(acc);
        ++sp;
        ++ip;
        if (kind == kChainSetInd) goto L_SETIND;
        if (kind == kChainCall) goto L_CALL;
        if (kind == kChainReturn) goto L_RETURN_VALUE;
        goto L_SET_THIS_MEMBER;
      }
    }
    sp->SetInt(acc);
    ++sp;
    DISPATCH();

  L_FUSED_CMP_BZ: {
    const uint32_t* run = ip - 1;
    const gmVariable& x = sp[-2];
    const gmVariable& y = sp[-1];
    const uint32_t cmp = op - GM_FUSED_LT_BZ + OP_LT;
    bool holds;
    if (x.m_type == GM_INT && y.m_type == GM_INT) {
      holds = gmCompare(cmp, x.m_int, y.m_int);
    } else if (x.m_type == GM_FLOAT && y.m_type == GM_FLOAT) {
      holds = gmCompare(cmp, x.m_float, y.m_float);
    } else {
      op = cmp;  // the general comparison, then the branch as stored
      goto L_BINARY;
    }
    sp -= 2;
    ip = holds ? run + GM_RUN_CMP_SIZE : code + (run[GM_RUN_CMP_TARGET] >> 2);
    DISPATCH();
  }

  L_LINE:
    if (m_debugMode && m_debugHooks.m_line) {
      SAVE();
      if (m_debugHooks.m_line(t)) return GM_THREAD_RUNNING;
      LOAD();
    }
    DISPATCH();

  // Members of tables are read and written here directly, as getind and
  // setind do; a name a table lacks still goes on to the type's members.
  L_GETDOT: {
    if (sp[-1].m_type == GM_TABLE) {
      const gmVariable v = sp[-1].GetTableObject()->Get(NAME_VALUE(*ip));
      if (v.m_type != GM_NULL) {
        sp[-1] = v;
        ++ip;
        DISPATCH();
      }
    }
    sp[0] = NAME_VALUE(*ip++);
    if (gmDoGetDot(t, sp - 1) != GM_OP_OK) goto error;
    DISPATCH();
  }
  L_SETDOT: {
    if (sp[-2].m_type == GM_TABLE) {
      SetTableEntry(this, sp[-2].GetTableObject(), NAME_VALUE(*ip++), sp[-1]);
      sp -= 2;
      DISPATCH();
    }
    sp[0] = NAME_VALUE(*ip++);
    if (gmDoSetDot(t, sp - 2) != GM_OP_OK) goto error;
    sp -= 2;
    DISPATCH();
  }
  L_GET_THIS_MEMBER: {
    const gmVariable& self = fp[-2];
    if (self.m_type == GM_TABLE) {
      const gmVariable v = self.GetTableObject()->Get(NAME_VALUE(*ip));
      if (v.m_type != GM_NULL) {
        sp[0] = v;
        ++sp;
        ++ip;
        DISPATCH();
      }
    }
    sp[0] = self;
    sp[1] = NAME_VALUE(*ip++);
    if (gmDoGetDot(t, sp, true) != GM_OP_OK) goto error;
    ++sp;
    DISPATCH();
  }
  L_SET_THIS_MEMBER: {
    const gmVariable& self = fp[-2];
    if (self.m_type == GM_TABLE) {
      SetTableEntry(this, self.GetTableObject(), NAME_VALUE(*ip++), sp[-1]);
      --sp;
      DISPATCH();
    }
    sp[0] = sp[-1];
    sp[-1] = self;
    sp[1] = NAME_VALUE(*ip++);
    if (gmDoSetDot(t, sp - 1, true) != GM_OP_OK) goto error;
    --sp;
    DISPATCH();
  }
  L_GETIND: {
    gmVariable* a = sp - 2;
    if (a->m_type == GM_TABLE) {
      *a = a->GetTableObject()->Get(a[1]);
      --sp;
      DISPATCH();
    }
    FINISH_OPERATOR(gmDoGetInd(t, a, &scriptFn), 1, 2, GM_FRAME_NONE);
  }
  L_SETIND: {
    gmVariable* a = sp - 3;
    if (a->m_type == GM_TABLE) {
      SetTableEntry(this, a->GetTableObject(), a[1], a[2]);
      sp -= 3;
      DISPATCH();
    }
    FINISH_OPERATOR(gmDoSetInd(t, a, &scriptFn), 3, 3, GM_FRAME_DROP_RESULT);
  }
  L_BINARY: {
    gmVariable* a = sp - 2;
    const gmVariable& b = sp[-1];
    if (a->m_type == GM_INT && b.m_type == GM_INT) {
      // Zero and -1 divisors take the general path with its rules.
      if (gmFusedIntOp(op, a->m_int, b.m_int, &acc)) {
        sp -= 2;
        goto int_result;
      }
    } else if (a->m_type == GM_FLOAT && b.m_type == GM_FLOAT) {
      const float x = a->m_float, y = b.m_float;
      switch (op) {
        case OP_ADD: a->SetFloat(x + y); --sp; DISPATCH();
        case OP_SUB: a->SetFloat(x - y); --sp; DISPATCH();
        case OP_MUL: a->SetFloat(x * y); --sp; DISPATCH();
        case OP_DIV: a->SetFloat(x / y); --sp; DISPATCH();
        case OP_LT: a->SetInt(x < y); --sp; DISPATCH();
        case OP_GT: a->SetInt(x > y); --sp; DISPATCH();
        case OP_LTE: a->SetInt(x <= y); --sp; DISPATCH();
        case OP_GTE: a->SetInt(x >= y); --sp; DISPATCH();
        case OP_EQ: a->SetInt(x == y); --sp; DISPATCH();
        case OP_NEQ: a->SetInt(x != y); --sp; DISPATCH();
        default: break;
      }
    } else if (a->m_type == GM_VEC2) {
      if (b.m_type == GM_VEC2) {
        switch (op) {
          case OP_ADD: a->SetVec2(a->m_float + b.m_float, a->m_y + b.m_y); --sp; DISPATCH();
          case OP_SUB: a->SetVec2(a->m_float - b.m_float, a->m_y - b.m_y); --sp; DISPATCH();
          default: break;
        }
      } else if (b.m_type == GM_FLOAT && op == OP_MUL) {
        a->SetVec2(a->m_float * b.m_float, a->m_y * b.m_float);
        --sp;
        DISPATCH();
      }
    }
    FINISH_OPERATOR(gmDoBinary(t, int(op), a, &scriptFn), 1, 2, GM_FRAME_NONE);
  }
  L_UNARY: {
    FINISH_OPERATOR(gmDoUnary(t, int(op), sp - 1, &scriptFn), 0, 1, GM_FRAME_NONE);
  }

  L_BRANCH:
    ip = code + (*ip >> 2);
    DISPATCH_POLLED();

#define APPLY_BOOL(redoFrom)                                        \
  if (sp[-1].m_type > GM_USER && !t->m_skipBool) {                  \
    gmOpStatus s = gmApplyBool(t, sp - 1, &scriptFn);               \
    if (s == GM_OP_FAILED) goto error;                              \
    if (s == GM_OP_SCRIPT) {                                        \
      ip = (redoFrom);                                              \
      numArgs = 1;                                                  \
      callFlags = GM_FRAME_REDO_BRANCH;                             \
      goto call_operator;                                           \
    }                                                               \
  }                                                                 \
  t->m_skipBool = false;

  L_BRANCH_IF_ZERO: {
    APPLY_BOOL(ip - 1);
    --sp;
    if (sp->m_bits == 0)
      ip = code + (*ip >> 2);
    else
      ++ip;
    DISPATCH();
  }
  L_BRANCH_IF_NOT_ZERO: {  // a do-while loop's end
    APPLY_BOOL(ip - 1);
    --sp;
    if (sp->m_bits != 0)
      ip = code + (*ip >> 2);
    else
      ++ip;
    DISPATCH_POLLED();
  }
  L_BRANCH_IF_ZERO_KEEP: {
    APPLY_BOOL(ip - 1);
    if (sp[-1].m_bits == 0)
      ip = code + (*ip >> 2);
    else
      ++ip;
    DISPATCH();
  }
  L_BRANCH_IF_NOT_ZERO_KEEP: {
    APPLY_BOOL(ip - 1);
    if (sp[-1].m_bits != 0)
      ip = code + (*ip >> 2);
    else
      ++ip;
    DISPATCH();
  }

  L_CALL: {
    const int args = int(*ip++);
    gmVariable* fv = sp - args - 1;
    // The common call, of a script function with code and room on the stack
    // while no debugger watches the thread, pushes its frame here with what
    // is already at hand; every other call goes the general way (do_call).
    if (fv->m_type == GM_FUNCTION) {
      const gmFunctionObject* f = fv->GetFunctionObject();
      const uint32_t* calleeCode = f->GetCode();
      if (!f->IsNative() && calleeCode && !t->m_debugFlags) {
        gmVariable* calleeFp = fv + 1;
        gmVariable* calleeSp = calleeFp + f->GetFrameSlots();
        if (calleeFp + f->GetFrameNeed() + GM_THREAD_SPARE_SLOTS <= stack + t->m_size) {
          for (; sp < calleeSp; ++sp) sp->SetNull();  // missing arguments and the locals
          PushFrame(t, ip, code, base, GM_FRAME_NONE);
          base = int(calleeFp - stack);
          fp = calleeFp;
          sp = calleeSp;  // arguments beyond the parameters and locals are dropped
          ip = code = calleeCode;
          DISPATCH_POLLED();
        }
      }
    }
    numArgs = args;
    callReturn = ip;
    goto do_call;
  }

  L_RETURN_NULL:
    sp[0].SetNull();
    ++sp;
    goto do_return;
  L_RETURN_VALUE:
    goto do_return;

  L_FOREACH_NEXT: {
    const uint32_t locals = *ip++;
    gmVariable* container = sp - 2;
    int pos = sp[-1].m_int;
    gmVariable key, value;
    bool more;
    if (container->m_type == GM_TABLE) {
      more = container->GetTableObject()->Iterate(pos, &key, &value);
    } else {
      gmTypeIteratorCallback it =
          container->m_type > GM_FUNCTION && m_types.IsValid(container->m_type)
              ? m_types.Get(container->m_type).m_iterator
              : nullptr;
      if (!it) {
        AddLogEntry("foreach expression has no iterator function");
        goto error;
      }
      SAVE();
      it(t, container->GetUserObject(), pos, &key, &value);
      more = pos != GM_TABLE_ITER_END;
    }
    sp[-1].SetInt(pos);
    if (more) {
      gmVariable* k = fp + (locals >> 16);
      gmVariable* v = fp + (locals & 0xFFFF);
      if (gc.IsRunning()) {
        gc.ShadeVariable(*k);
        gc.ShadeVariable(*v);
      }
      *k = key;
      *v = value;
    }
    sp->SetInt(more ? 1 : 0);
    ++sp;
    DISPATCH();
  }

  L_POP:
    --sp;
    DISPATCH();
  L_POP2:
    sp -= 2;
    DISPATCH();
  L_DUP:
    sp[0] = sp[-1];
    ++sp;
    DISPATCH();
  L_DUP2:
    sp[0] = sp[-2];
    sp[1] = sp[-1];
    sp += 2;
    DISPATCH();
  L_SWAP: {
    gmVariable tmp = sp[-1];
    sp[-1] = sp[-2];
    sp[-2] = tmp;
    DISPATCH();
  }
  L_PUSH_NULL:
    sp->SetNull();
    ++sp;
    DISPATCH();
  L_PUSH_INT:
    sp->SetInt(int32_t(*ip++));
    ++sp;
    DISPATCH();
  L_PUSH_INT0:
    sp->SetInt(0);
    ++sp;
    DISPATCH();
  L_PUSH_INT1:
    sp->SetInt(1);
    ++sp;
    DISPATCH();
  L_PUSH_FLOAT: {
    uint32_t bits = *ip++;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    sp->SetFloat(f);
    ++sp;
    DISPATCH();
  }
  L_PUSH_STRING:
    *sp++ = NAME_VALUE(*ip++);
    DISPATCH();
  L_PUSH_NEW_TABLE:
    *sp++ = gmVariable::Table(AllocTableObject());
    DISPATCH();
  L_PUSH_FUNCTION:
    *sp++ = gmVariable::Object(GM_FUNCTION, static_cast<gmObject*>(gmRangeDecode(*ip++)));
    DISPATCH();
  L_PUSH_THIS:
    *sp = fp[-2];
    ++sp;
    DISPATCH();
  L_GET_LOCAL:
    *sp = fp[int(*ip++)];
    ++sp;
    DISPATCH();
  L_SET_LOCAL: {
    gmVariable* local = fp + int(*ip++);
    if (local->m_type > GM_LAST_VALUE_TYPE && gc.IsRunning()) gc.Shade(local->GetObject());
    *local = *--sp;
    DISPATCH();
  }
  L_GET_GLOBAL:
    *sp = ReadGlobal(m_globals, *ip++);
    ++sp;
    DISPATCH();
  L_SET_GLOBAL:
    --sp;
    SetTableEntry(this, m_globals, NAME_VALUE(*ip++), *sp);
    DISPATCH();
  L_PUSH_LENGTH: {
    const gmVariable& c = sp[-1];
    if (c.m_type == GM_TABLE) {
      sp->SetInt(c.GetTableObject()->Count());
    } else if (c.m_type == m_arrayHooks.m_type && m_arrayHooks.m_length) {
      sp->SetInt(m_arrayHooks.m_length(c.GetUserObject()));
    } else {
      AddLogEntry("'[]' used on object that isn't a table or darray");
      goto error;
    }
    ++sp;
    DISPATCH();
  }
  L_TEST_NOT_NULL:
    sp[-1].SetInt(sp[-1].m_type != GM_NULL ? 1 : 0);
    DISPATCH();

  L_FORK: {
    const uint32_t target = *ip++;
    SAVE();
    int newId = 0;
    gmThread* n = NewThread(&newId);
    const int slots = int(sp - stack) - (base - 2);
    const int depth = fp[-1].GetFunctionObject()->GetMaxStack();
    if (!n->Touch(slots + 1 + depth + GM_THREAD_SPARE_SLOTS)) {
      KillThread(n);
      AddLogEntry("stack overflow");
      goto error;
    }
    LOAD();
    std::memcpy(static_cast<void*>(n->m_stack), stack + base - 2, size_t(slots) * sizeof(gmVariable));
    n->m_top = slots;
    n->m_base = 2;
    gmStackFrame* f = NewFrame();
    f->m_prev = nullptr;
    f->m_returnAddress = nullptr;
    f->m_returnBase = 0;
    n->m_frame = f;
    n->m_instruction = ip;
    n->Push(gmVariable::Null());
    n->m_stack[n->m_top - 1].SetInt(t->m_id);
    sp->SetInt(newId);
    ++sp;
    ip = code + (target >> 2);
    DISPATCH();
  }

  // ------------------------------------------------ calls and returns
  call_operator: {
    // The operands become the parameters of a call with a null `this`: the
    // result lands where the first operand was.
    gmVariable* first = sp - numArgs;
    std::memmove(static_cast<void*>(first + 2), first, size_t(numArgs) * sizeof(gmVariable));
    first[0].SetNull();
    first[1] = gmVariable::Object(GM_FUNCTION, scriptFn);
    sp += 2;
    callReturn = ip;
    goto do_call_flags;
  }

  do_call:
    callFlags = GM_FRAME_NONE;
  do_call_flags: {
    gmVariable* fv = sp - numArgs - 1;
    if (fv->m_type != GM_FUNCTION) {
      AddLogEntry("attempt to call non function type");
      ip = callReturn;
      goto error;
    }
    gmFunctionObject* f = fv->GetFunctionObject();
    if (f->IsNative()) {
      const int callerBase = base;
      const int calleeBase = int(fv - stack) + 1;
      t->m_top = int(sp - stack);
      t->m_base = calleeBase;
      t->m_callerBase = callerBase;
      t->m_instruction = callReturn;
      t->m_numParameters = numArgs;
      const int result = f->GetCFunction()(t);
      stack = t->m_stack;
      fp = stack + base;
      sp = stack + t->m_top;
      fv = stack + calleeBase - 1;
      if (gc.IsRunning()) {
        for (gmVariable* v = fv + 1; v < sp; ++v) gc.ShadeVariable(*v);
        // Under torture the collector steps here, where the thread's stack is
        // saved (t->m_top) and library code has just allocated.
        if (gc.GetTorture()) gc.TortureStep();
      }
      if (result == GM_SYS_STATE) {
        // The native entered a state on this thread: the stack was rebuilt.
        numArgs = t->m_pendingCall;
        t->m_pendingCall = -1;
        sp = stack + t->m_top;
        base = t->m_base;
        fp = stack + base;
        callReturn = nullptr;
        goto do_call;
      }
      gmVariable* thisSlot = fv - 1;
      if (sp > fv + 1 + numArgs)
        *thisSlot = sp[-1];
      else
        thisSlot->SetNull();
      sp = fv;
      base = callerBase;
      fp = stack + base;
      ip = callReturn;
      t->m_base = base;
      if (result == GM_EXCEPTION) goto error;
      if (callFlags & GM_FRAME_DROP_RESULT) --sp;
      if (callFlags & GM_FRAME_REDO_BRANCH) t->m_skipBool = true;
      if (t->m_killRequested || result == GM_SYS_KILL) {
        SAVE();
        KillThread(t);
        return GM_THREAD_KILLED;
      }
      if (!ip) {
        // The thread's bottom call was this native function.
        if (result == GM_OK) {
          if (a_return) *a_return = *thisSlot;
          KillThread(t);
          return GM_THREAD_KILLED;
        }
      }
      switch (result) {
        case GM_OK:
          break;
        case GM_SYS_YIELD:
          SAVE();
          RemoveSignals(t);
          return GM_THREAD_SYS_YIELD;
        case GM_SYS_BLOCK:
          SAVE();
          ChangeThreadState(t, GM_THREAD_BLOCKED);
          return GM_THREAD_BLOCKED;
        case GM_SYS_SLEEP:
          SAVE();
          ChangeThreadState(t, GM_THREAD_SLEEPING);
          return GM_THREAD_SLEEPING;
        default:
          break;
      }
      if (!ip) {
        KillThread(t);
        return GM_THREAD_KILLED;
      }
      code = fp[-1].GetFunctionObject()->GetCode();
      DISPATCH();
    }

    // A script function.
    const int params = f->GetNumParams();
    const int locals = f->GetNumLocals();
    const int slots = params + locals;
    const int newBase = int(fv - stack) + 1;
    const int needTop = newBase + params + locals + f->GetMaxStack() + GM_THREAD_SPARE_SLOTS;
    if (needTop > t->m_size) {
      t->m_top = int(sp - stack);
      if (!t->Touch(needTop - t->m_top)) {
        AddLogEntry("stack overflow");
        ip = callReturn;
        goto error;
      }
      stack = t->m_stack;
      fp = stack + base;
      sp = stack + t->m_top;
    }
    // Missing arguments and every further local start null; arguments beyond
    // the parameters are dropped.
    for (int i = numArgs; i < slots; ++i) stack[newBase + i].SetNull();
    PushFrame(t, callReturn, code, base, callFlags);
    base = newBase;
    fp = stack + base;
    sp = fp + slots;
    ip = code = f->GetCode();
    if (!ip) {
      // An empty function (never made by the compiler): returns null.
      sp->SetNull();
      ++sp;
      goto do_return;
    }
    if (t->m_debugFlags && m_debugMode && m_debugHooks.m_call) {
      SAVE();
      if (m_debugHooks.m_call(t)) return GM_THREAD_RUNNING;
    }
    DISPATCH_POLLED();
  }

  // From the loop table: ip is just past the word of an instruction that has
  // done nothing yet, op its opcode.
  poll_interrupt: {
    // With a time limit the table stays on polling: count down here, and
    // look at the clock out of line only now and then.
    if (m_runTimeLimitMs > 0 && --m_pollCountdown >= 0 && !m_interruptRequest.load(std::memory_order_relaxed))
      goto* kDispatch[op];
    char why[64];
    if (!PollInterrupt(why, sizeof why)) goto* kDispatch[op];
    if (m_debugMode && m_debugHooks.m_interrupt) {
      // A debugger breaks here instead; resuming runs that instruction.
      --ip;
      SAVE();
      if (m_debugHooks.m_interrupt(t)) return GM_THREAD_RUNNING;
      ++ip;
    }
    AddLogEntry("%s", why);
    goto error;  // reported at that instruction's line
  }

  do_return: {
    gmStackFrame* frame = t->m_frame;
    if (!frame) {
      AddLogEntry("stack underflow");
      goto error;
    }
    if (gc.IsRunning())
      for (gmVariable* v = stack + base - 2; v < sp; ++v) gc.ShadeVariable(*v);
    fp[-2] = sp[-1];  // the result, now on top
    sp = stack + base - 1;
    t->m_frame = frame->m_prev;
    const uint32_t* back = frame->m_returnAddress;
    const int backBase = frame->m_returnBase;
    const uint32_t flags = frame->m_flags;
    const uint32_t* backCode = frame->m_returnCode;
    frame->m_prev = m_freeFrames;
    m_freeFrames = frame;
    if (!back) {
      if (a_return) *a_return = sp[-1];
      t->m_top = int(sp - stack);
      KillThread(t);
      return GM_THREAD_KILLED;
    }
    ip = back;
    base = backBase;
    fp = stack + base;
    code = backCode;
    if (flags != GM_FRAME_NONE) {  // a script operator's frame; plain calls skip both tests
      if (flags & GM_FRAME_DROP_RESULT) --sp;
      if (flags & GM_FRAME_REDO_BRANCH) t->m_skipBool = true;
    }
    if (t->m_killRequested) {
      SAVE();
      KillThread(t);
      return GM_THREAD_KILLED;
    }
    if (t->m_debugFlags && m_debugMode && m_debugHooks.m_return) {
      SAVE();
      if (m_debugHooks.m_return(t)) return GM_THREAD_RUNNING;
    }
    DISPATCH();
  }
  }

#if defined(GM_INSTRUCTION_BUDGET)
budget_exhausted:
  m_instructionBudget = 0;
  AddLogEntry("instruction budget exhausted");
#endif
error:
  SAVE();
  LogCallStack(t);
  {
    bool keep = m_hooks.m_machineCallback && m_hooks.m_machineCallback(this, GM_MACHINE_EXCEPTION, t);
    if (keep && m_debugMode && m_debugHooks.m_isStopped) {
      ChangeThreadState(t, GM_THREAD_EXCEPTION);
      return GM_THREAD_EXCEPTION;
    }
  }
  KillThread(t);
  return GM_THREAD_KILLED;

#undef SAVE
#undef LOAD
#undef NAME_VALUE
#undef DISPATCH
#undef APPLY_BOOL
#undef FINISH_OPERATOR
#undef DISPATCH_POLLED
}
