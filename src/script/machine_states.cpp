// States: the "gmState" type that holds a thread's state functions, entering
// a state and its exit function.
#include <new>
#include <vector>

#include "script/machine.h"

namespace {

// "gmState" objects: their data lives in the block allocator.
void StateDestruct(gmMachine* a_machine, gmUserObject* a_object) {
  if (a_object->m_user) {
    static_cast<gmStateData*>(a_object->m_user)->~gmStateData();
    a_machine->GetHeap().Free(a_object->m_user);
    a_object->m_user = nullptr;
  }
}

bool StateTrace(gmMachine*, gmUserObject* a_object, gmGarbageCollector* a_gc, int, int& a_workDone) {
  a_workDone = 1;
  if (auto* data = static_cast<gmStateData*>(a_object->m_user)) {
    if (data->m_last) a_gc->MarkObject(data->m_last);
    if (data->m_current) a_gc->MarkObject(data->m_current);
    if (data->m_exit) a_gc->MarkObject(data->m_exit);
    a_workDone = 4;
  }
  return true;
}

}  // namespace

void gmMachine::RegisterStateType() {
  m_stateType = m_types.NewUserType("gmState");
  m_types.SetCallbacks(m_stateType, StateTrace, StateDestruct, nullptr);
}

gmStateData* gmMachine::GetStateData(gmThread* a_thread) const {
  if (!a_thread || a_thread->m_top < 1) return nullptr;
  const gmVariable& v = a_thread->m_stack[0];
  if (v.m_type != m_stateType) return nullptr;
  return static_cast<gmStateData*>(v.GetUserObject()->m_user);
}

void gmMachine::SetStateExitFunction(gmThread* a_thread, gmFunctionObject* a_function) {
  if (gmStateData* data = GetStateData(a_thread)) data->m_exit = a_function;
}

void gmMachine::EnterState(gmThread* a_thread, const gmVariable& a_this, gmFunctionObject* a_function,
                           const gmVariable* a_args, int a_numArgs, int a_group, bool a_onOwnThread) {
  // Copies first: the arguments may live on the thread's own stack.
  std::vector<gmVariable> args(a_args, a_args + a_numArgs);
  const gmVariable self = a_this;

  gmVariable stateValue;
  gmStateData* data = GetStateData(a_thread);
  if (data) {
    stateValue = a_thread->m_stack[0];
    if (data->m_exit) {
      gmFunctionObject* exitFn = data->m_exit;
      data->m_exit = nullptr;
      RunFunction(exitFn, self);
    }
    data->m_last = data->m_current;
    data->m_current = a_function;
  } else {
    gmGCDisabler off(GetGC());
    auto* fresh = new (GetHeap().Alloc(sizeof(gmStateData))) gmStateData();
    fresh->m_current = a_function;
    gmUserObject* obj = AllocUserObject(fresh, m_stateType);
    stateValue = gmVariable::User(obj);
  }

  RemoveBlocks(a_thread);
  RemoveSignals(a_thread);
  FreeFrames(a_thread);
  a_thread->m_group = a_group;
  a_thread->m_startTime = m_time;
  a_thread->m_top = 0;
  a_thread->m_base = 0;
  a_thread->Touch(int(args.size()) + 3);
  a_thread->Push(stateValue);
  a_thread->Push(self);
  a_thread->PushFunction(a_function);
  for (const gmVariable& v : args) a_thread->Push(v);
  a_thread->m_numParameters = int(args.size());
  // The call of the state's function is made by the interpreter: at once for
  // the calling thread (its native returns GM_SYS_STATE), at the next run for another.
  a_thread->m_instruction = nullptr;
  a_thread->m_pendingCall = int(args.size());
  if (!a_onOwnThread) {
    if (a_thread->m_state != GM_THREAD_RUNNING) ChangeThreadState(a_thread, GM_THREAD_RUNNING);
  }
}
