// user_object.h - gmUserObject, a value of a host or script user type: its type
// id and one opaque pointer owned by the host type. Freeing it runs the type's
// destruct callback; tracing it runs the type's trace callback.
#pragma once

#include "script/object.h"

class gmUserObject final : public gmObject {
 public:
  gmUserObject(int a_type, void* a_user) : m_userType(a_type), m_user(a_user) {}

  int m_userType = GM_USER;
  void* m_user = nullptr;

  void Destruct(gmMachine* a_machine) override;
  int Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, int a_workLeft, bool& a_finished) override;
  int GetType() const override { return m_userType; }
};

inline gmVariable gmVariable::User(const gmUserObject* u) { return Object(u->m_userType, u); }
