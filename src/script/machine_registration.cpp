// Registration: libraries, type methods, user types and globals.
#include <cstring>

#include "script/machine.h"

// Binds native functions and values to names: globals and library tables go through m_globals,
// type methods through m_types. Each registering method holds a gmGCDisabler for its whole body,
// because a new object is held only by a local until it is stored.
void gmMachine::AddLibrary(const char* a_libName, const gmFunctionEntry* a_entries, int a_count) {
  gmGCDisabler off(GetGC());
  gmTableObject* target = m_globals;
  // With a null name the entries become globals themselves; otherwise they go into a new table,
  // not one already stored under that name.
  if (a_libName) {
    target = AllocTableObject();
    m_globals->Set(this, gmVariable::String(AllocStringObject(a_libName)), gmVariable::Table(target));
  }
  for (int i = 0; i < a_count; ++i) {
    gmFunctionObject* f = gmFunctionObject::NewNative(this, a_entries[i].m_function, a_entries[i].m_userData);
    target->Set(this, gmVariable::String(AllocStringObject(a_entries[i].m_name)),
                gmVariable::Object(GM_FUNCTION, f));
  }
}

void gmMachine::AddTypeMethods(int a_type, const gmFunctionEntry* a_entries, int a_count) {
  gmGCDisabler off(GetGC());
  for (int i = 0; i < a_count; ++i) {
    gmFunctionObject* f = gmFunctionObject::NewNative(this, a_entries[i].m_function, a_entries[i].m_userData);
    m_types.SetMember(a_type, a_entries[i].m_name, gmVariable::Object(GM_FUNCTION, f));
  }
}

int gmMachine::NewUserType(const char* a_name) {
  gmGCDisabler off(GetGC());
  return m_types.NewUserType(a_name);
}

void gmMachine::SetGlobal(const char* a_name, const gmVariable& a_value) {
  gmGCDisabler off(GetGC());
  m_globals->Set(this, gmVariable::String(AllocStringObject(a_name)), a_value);
}

gmVariable gmMachine::GetGlobal(const char* a_name) {
  // Looks the name up without allocating a string, so no gmGCDisabler is needed; a name with no
  // string object reads as null.
  gmStringObject* s = GetHeap().FindString(a_name, int(std::strlen(a_name)));
  if (!s) return gmVariable::Null();
  return m_globals->Get(gmVariable::String(s));
}
