// types.h - the operator table and the type registry.
//
// Operators 0..24 (getdot .. bool); the first 24 equal their byte-codes.
//   gmOperatorFromName(name)  case-insensitive, GM_OP_COUNT (25) when unknown
//   gmOperatorName(index)     "undefined" outside 0..24
//
// gmTypeRegistry: one record per type id (name, 25 native and 25 script
// operator slots, member table, destruct/trace/as-string/iterator callbacks).
//   RegisterBuiltins()        clears and registers null..function (ids 0..7)
//   NewUserType(name)         next id (8 and up), default eq/neq/not by identity
//   Set/GetNativeOperator, Set/GetScriptOperator, SetMember, GetMember,
//   SetCallbacks, SetIterator, TypeName, MarkRoots
#pragma once

#include <cstdint>
#include <vector>

#include "script/value.h"

class gmTableObject;
class gmStringObject;

enum gmOperator {
  GM_OP_GETDOT = 0,
  GM_OP_SETDOT,
  GM_OP_GETIND,
  GM_OP_SETIND,
  GM_OP_ADD,
  GM_OP_SUB,
  GM_OP_MUL,
  GM_OP_DIV,
  GM_OP_MOD,
  GM_OP_BIT_OR,
  GM_OP_BIT_XOR,
  GM_OP_BIT_AND,
  GM_OP_BIT_SHIFTLEFT,
  GM_OP_BIT_SHIFTRIGHT,
  GM_OP_BIT_INV,
  GM_OP_LT,
  GM_OP_GT,
  GM_OP_LTE,
  GM_OP_GTE,
  GM_OP_EQ,
  GM_OP_NEQ,
  GM_OP_NEG,
  GM_OP_POS,
  GM_OP_NOT,
  GM_OP_BOOL,
  GM_OP_COUNT  // 25: also "no operator"
};

int gmOperatorFromName(const char* a_name);
const char* gmOperatorName(int a_op);

// A native operator: operands laid out consecutively, the result replaces operand 0.
using gmOperatorFunction = void (*)(gmThread* a_thread, gmVariable* a_operands);
using gmGCDestructCallback = void (*)(gmMachine* a_machine, gmUserObject* a_object);
// Marks what the object references; returns whether it finished, work through a_workDone.
using gmGCTraceCallback = bool (*)(gmMachine* a_machine, gmUserObject* a_object, gmGarbageCollector* a_gc,
                                   int a_workLeft, int& a_workDone);
using gmAsStringCallback = void (*)(gmUserObject* a_object, char* a_buffer, int a_bufferSize);
// Next key and value after a_pos (-2 = start); sets a_pos to -1 at the end.
using gmTypeIteratorCallback = void (*)(gmThread* a_thread, gmUserObject* a_object, int& a_pos, gmVariable* a_key,
                                        gmVariable* a_value);

struct gmTypeRecord {
  gmStringObject* m_name = nullptr;  // persistent
  gmOperatorFunction m_native[GM_OP_COUNT] = {};
  gmObject* m_script[GM_OP_COUNT] = {};  // gmFunctionObject or null
  gmTableObject* m_members = nullptr;
  gmGCDestructCallback m_destruct = nullptr;
  gmGCTraceCallback m_trace = nullptr;
  gmAsStringCallback m_asString = nullptr;
  gmTypeIteratorCallback m_iterator = nullptr;
};

class gmTypeRegistry {
 public:
  explicit gmTypeRegistry(gmMachine* a_machine) : m_machine(a_machine) {}

  // Forgets every type (the objects they name are the heap's business).
  void Clear() { m_types.clear(); }
  // Clears and registers the eight built-in types with their native operators.
  void RegisterBuiltins();
  int NewUserType(const char* a_name);

  int Count() const { return int(m_types.size()); }
  bool IsValid(int a_type) const { return a_type >= 0 && a_type < int(m_types.size()); }
  gmTypeRecord& Get(int a_type) { return m_types[size_t(a_type)]; }
  const gmTypeRecord& Get(int a_type) const { return m_types[size_t(a_type)]; }

  const char* TypeName(int a_type) const;
  gmStringObject* TypeNameObject(int a_type) const { return IsValid(a_type) ? Get(a_type).m_name : nullptr; }

  bool SetNativeOperator(int a_type, int a_op, gmOperatorFunction a_fn);
  gmOperatorFunction GetNativeOperator(int a_type, int a_op) const {
    return m_types[size_t(a_type)].m_native[a_op];
  }
  bool SetScriptOperator(int a_type, int a_op, gmObject* a_function);
  gmObject* GetScriptOperator(int a_type, int a_op) const { return m_types[size_t(a_type)].m_script[a_op]; }

  bool SetMember(int a_type, const char* a_name, const gmVariable& a_value);
  gmVariable GetMember(int a_type, const gmVariable& a_key) const;

  bool SetCallbacks(int a_type, gmGCTraceCallback a_trace, gmGCDestructCallback a_destruct,
                    gmAsStringCallback a_asString);
  bool SetIterator(int a_type, gmTypeIteratorCallback a_iterator);

  // Root scan: member tables and script operator functions stay alive.
  void MarkRoots(gmGarbageCollector* a_gc) const;

 private:
  int AddType(const char* a_name);

  gmMachine* m_machine;
  std::vector<gmTypeRecord> m_types;
};
