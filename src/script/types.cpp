/*
 * Keeps one record per script type in a vector whose index is the type id, and maps operator names
 * to slot numbers and back. AddType appends the record for built-in and user types alike; the
 * setters then fill it in, returning false for an unknown id. Get returns a reference into the
 * vector, which a later registration can invalidate. MarkRoots lets the collector reach the member
 * tables and script operators that the records hold.
 */
#include "script/types.h"

#include <strings.h>

#include "script/machine.h"
#include "script/operators.h"

namespace {
// The position is the operator number, so the order must follow gmOperator: "setind" at index 3 is
// GM_OP_SETIND.
const char* const kOperatorNames[GM_OP_COUNT] = {
    "getdot", "setdot", "getind", "setind", "add",  "sub",        "mul",        "div", "mod",
    "bitor",  "bitxor", "bitand", "shiftleft", "shiftright", "bitinv", "lt",  "gt",
    "lte",    "gte",    "eq",     "neq",    "neg",  "pos",        "not",        "bool"};
// The position becomes the type id, so "string" at index 5 has to match GM_STRING.
const char* const kBuiltinNames[] = {"null", "int", "float", "v2", "v3", "string", "table", "function"};
}  // namespace

int gmOperatorFromName(const char* a_name) {
  if (!a_name) return GM_OP_COUNT;
  for (int i = 0; i < GM_OP_COUNT; ++i) {
    if (strcasecmp(a_name, kOperatorNames[i]) == 0) return i;
  }
  return GM_OP_COUNT;
}

const char* gmOperatorName(int a_op) {
  return (a_op >= 0 && a_op < GM_OP_COUNT) ? kOperatorNames[a_op] : "undefined";
}

int gmTypeRegistry::AddType(const char* a_name) {
  gmHeap& heap = m_machine->GetHeap();
  // Until push_back stores the record, MarkRoots cannot reach the new table, so collection is held
  // off through the whole function.
  gmGCDisabler off(heap.GC());
  gmTypeRecord rec;
  rec.m_name = heap.AllocPersistentString(a_name);
  rec.m_members = heap.AllocTable();
  m_types.push_back(rec);
  return int(m_types.size()) - 1;
}

void gmTypeRegistry::RegisterBuiltins() {
  // Ids restart at 0 from here, so user types registered earlier are forgotten.
  m_types.clear();
  for (const char* name : kBuiltinNames) AddType(name);
  gmRegisterBuiltinOperators(*this);
}

int gmTypeRegistry::NewUserType(const char* a_name) {
  const int id = AddType(a_name);
  gmRegisterUserTypeOperators(*this, id);
  return id;
}

const char* gmTypeRegistry::TypeName(int a_type) const {
  return IsValid(a_type) ? Get(a_type).m_name->GetString() : "undefined";
}

bool gmTypeRegistry::SetNativeOperator(int a_type, int a_op, gmOperatorFunction a_fn) {
  if (!IsValid(a_type) || a_op < 0 || a_op >= GM_OP_COUNT) return false;
  Get(a_type).m_native[a_op] = a_fn;
  return true;
}

bool gmTypeRegistry::SetScriptOperator(int a_type, int a_op, gmObject* a_function) {
  if (!IsValid(a_type) || a_op < 0 || a_op >= GM_OP_COUNT) return false;
  Get(a_type).m_script[a_op] = a_function;
  return true;
}

bool gmTypeRegistry::SetMember(int a_type, const char* a_name, const gmVariable& a_value) {
  if (!IsValid(a_type)) return false;
  gmStringObject* name = m_machine->GetHeap().AllocString(a_name);
  // A null value removes the member, as Set does for any table key.
  Get(a_type).m_members->Set(m_machine, gmVariable::String(name), a_value);
  return true;
}

gmVariable gmTypeRegistry::GetMember(int a_type, const gmVariable& a_key) const {
  if (!IsValid(a_type)) return gmVariable::Null();
  return Get(a_type).m_members->Get(a_key);
}

bool gmTypeRegistry::SetCallbacks(int a_type, gmGCTraceCallback a_trace, gmGCDestructCallback a_destruct,
                                  gmAsStringCallback a_asString) {
  if (!IsValid(a_type)) return false;
  gmTypeRecord& r = Get(a_type);
  r.m_trace = a_trace;
  r.m_destruct = a_destruct;
  r.m_asString = a_asString;
  return true;
}

bool gmTypeRegistry::SetIterator(int a_type, gmTypeIteratorCallback a_iterator) {
  if (!IsValid(a_type)) return false;
  Get(a_type).m_iterator = a_iterator;
  return true;
}

void gmTypeRegistry::MarkRoots(gmGarbageCollector* a_gc) const {
  for (const gmTypeRecord& r : m_types) {
    // The type names are persistent strings, so they are not marked here.
    if (r.m_members) a_gc->MarkObject(r.m_members);
    for (gmObject* f : r.m_script) {
      if (f) a_gc->MarkObject(f);
    }
  }
}
