/*
 * Hands an object's cleanup and tracing to the callbacks in its type's record, looked up by type
 * id at each call.
 */
#include "script/user_object.h"

#include "script/machine.h"

void gmUserObject::Destruct(gmMachine* a_machine) {
  gmTypeRegistry& types = a_machine->GetTypes();
  if (types.IsValid(m_userType)) {
    gmGCDestructCallback destruct = types.Get(m_userType).m_destruct;
    if (destruct) destruct(a_machine, this);
  }
}

int gmUserObject::Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, int a_workLeft, bool& a_finished) {
  gmTypeRegistry& types = a_machine->GetTypes();
  a_finished = true;
  // With no valid type or no callback, tracing finishes at once and counts as one unit of work.
  if (!types.IsValid(m_userType)) return 1;
  gmGCTraceCallback trace = types.Get(m_userType).m_trace;
  if (!trace) return 1;
  int work = 0;
  a_finished = trace(a_machine, this, a_gc, a_workLeft, work);
  return work;
}
