// gmThread: the value stack and what native functions read and push.
#include <cstdlib>
#include <cstring>

#include "script/machine.h"

// Grows and frees a script thread's value stack, and gives native functions typed reads of their
// parameters and pushes of new objects. Touch has to make room first, because the pushes write at
// m_top and advance it with no bounds check. Growth may move the stack, so pointers into it must
// be fetched again afterwards. m_size holds the capacity and also tells which allocator owns the
// block.
const gmVariable gmThread::s_null = gmVariable::Null();

// A stack of the first size comes from the machine's thread memory; grown
// stacks from the system.
namespace {
constexpr size_t kFirstStackBytes = size_t(GM_THREAD_INITIAL_STACK) * sizeof(gmVariable);
}

// A size of exactly 32 marks a block from thread memory; a stack never grown has size 0 and a null
// pointer, which free ignores.
gmThread::~gmThread() {
  if (m_size == GM_THREAD_INITIAL_STACK)
    m_machine->ThreadMemory().Free(m_stack, kFirstStackBytes);
  else
    std::free(m_stack);
}

bool gmThread::Touch(int a_extra) {
  // 64 bits: a huge request must not wrap into a small one.
  const int64_t need = int64_t(m_top) + a_extra;
  if (need <= m_size) return true;
  int size = m_size > 0 ? m_size : GM_THREAD_INITIAL_STACK;
  while (size < need) {
    // Tested before doubling: 8192 values take 131072 bytes and may still become 16384, whose
    // 262144 bytes stop any further growth.
    if (size * int(sizeof(gmVariable)) > GM_THREAD_MAX_GROW_BYTES) return false;
    size *= 2;
  }
  gmVariable* grown;
  if (m_size == 0 && size == GM_THREAD_INITIAL_STACK) {
    grown = static_cast<gmVariable*>(m_machine->ThreadMemory().Alloc(kFirstStackBytes));
  } else if (m_size == GM_THREAD_INITIAL_STACK) {
    grown = static_cast<gmVariable*>(std::malloc(size_t(size) * sizeof(gmVariable)));
    if (!grown) return false;
    // The old block is not from malloc, so realloc cannot take it and the values are copied by
    // hand.
    std::memcpy(static_cast<void*>(grown), static_cast<const void*>(m_stack), kFirstStackBytes);
    m_machine->ThreadMemory().Free(m_stack, kFirstStackBytes);
  } else {
    // Also serves a first request above 32 values: m_stack is then null and realloc acts as
    // malloc.
    grown = static_cast<gmVariable*>(std::realloc(static_cast<void*>(m_stack), size_t(size) * sizeof(gmVariable)));
    if (!grown) return false;
  }
  m_stack = grown;
  m_size = size;
  return true;
}

const char* gmThread::ParamString(int a_i, const char* a_default) const {
  const gmVariable& v = Param(a_i);
  return v.m_type == GM_STRING ? v.GetStringObject()->GetString() : a_default;
}

gmTableObject* gmThread::ParamTable(int a_i) const {
  const gmVariable& v = Param(a_i);
  return v.m_type == GM_TABLE ? v.GetTableObject() : nullptr;
}

gmFunctionObject* gmThread::ParamFunction(int a_i) const {
  const gmVariable& v = Param(a_i);
  return v.m_type == GM_FUNCTION ? v.GetFunctionObject() : nullptr;
}

gmFunctionObject* gmThread::GetFunctionObject() const {
  // Needs a call laid out on the stack: with m_base 0 the index would be -1.
  const gmVariable& v = m_stack[m_base - 1];
  return v.m_type == GM_FUNCTION ? v.GetFunctionObject() : nullptr;
}

void gmThread::PushNewString(const char* a_text, int a_length) {
  gmStringObject* s = m_machine->AllocStringObject(a_text, a_length);
  m_stack[m_top++] = gmVariable::String(s);
}

void gmThread::PushFunction(const gmFunctionObject* a_f) { m_stack[m_top++] = gmVariable::Object(GM_FUNCTION, a_f); }

void gmThread::PushNewUser(void* a_user, int a_type) {
  gmUserObject* u = m_machine->AllocUserObject(a_user, a_type);
  m_stack[m_top++] = gmVariable::User(u);
}
