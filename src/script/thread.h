// thread.h - gmThread, one cooperative script thread: its value stack, call
// frames and scheduling state. Native functions and operators receive the
// executing thread and reach their parameters, `this` and the machine through it.
//
// Call layout on the stack: this, function, parameter 0 (= base), ...,
// further locals, temporaries. A native function finds `this` at base - 2 and
// its function object at base - 1; it pushes at most one result.
//
//   GetNumParams(), Param(i), ParamType(i), ParamInt/Float/String/Table(i)
//   GetThis(), GetFunctionObject()
//   Push(v), PushNull/Int/Float/V2/V3/NewString/String/Table/Function/User
#pragma once

#include <cstdint>

#include "script/value.h"

class gmFunctionObject;

enum gmThreadState {
  GM_THREAD_RUNNING = 0,
  GM_THREAD_SLEEPING = 1,
  GM_THREAD_BLOCKED = 2,
  GM_THREAD_KILLED = 3,
  GM_THREAD_EXCEPTION = 4,
  GM_THREAD_SYS_PENDING = 5,
  GM_THREAD_SYS_YIELD = 6,
  GM_THREAD_SYS_EXCEPTION = 7,
};

// Results of a native function.
enum gmNativeResult {
  GM_OK = 0,
  GM_EXCEPTION = -1,
  GM_SYS_YIELD = -2,
  GM_SYS_BLOCK = -3,
  GM_SYS_SLEEP = -4,
  GM_SYS_KILL = -5,
  GM_SYS_STATE = -6,
};

// Values of a thread's stack start with room for this many and double.
constexpr int GM_THREAD_INITIAL_STACK = 32;
// A stack doubles only while it is at most this many bytes: 16384 values at most.
constexpr int GM_THREAD_MAX_GROW_BYTES = 153600;
// Slots a script call keeps free beyond its locals and maximum depth.
constexpr int GM_THREAD_SPARE_SLOTS = 6;

struct gmStackFrame {
  gmStackFrame* m_prev;
  const uint32_t* m_returnAddress;  // null: the bottom call of the thread
  const uint32_t* m_returnCode;     // the caller's code, with a return address
  int32_t m_returnBase;
  uint32_t m_flags;  // gmFrameFlags
};

enum gmFrameFlags : uint32_t {
  GM_FRAME_NONE = 0,
  GM_FRAME_DROP_RESULT = 1,  // a script "setind" operator: its result is not kept
  GM_FRAME_REDO_BRANCH = 2,  // a script "bool" operator: the branch runs again on its result
};

// A thread's registration by block or endon on one value.
struct gmBlock {
  gmVariable m_value;
  class gmThread* m_thread;
  gmBlock* m_nextInThread;
  gmBlock* m_prevInBucket;
  gmBlock* m_nextInBucket;
  bool m_endon;
  bool m_fired;
  int32_t m_signaller;
};

// A signal that reached a thread already released by another one.
struct gmPendingSignal {
  gmVariable m_value;
  int32_t m_signaller;
  gmPendingSignal* m_next;
};

class gmThread {
 public:
  explicit gmThread(gmMachine* a_machine) : m_machine(a_machine) {}
  ~gmThread();
  gmThread(const gmThread&) = delete;
  gmThread& operator=(const gmThread&) = delete;

  gmMachine* GetMachine() const { return m_machine; }
  int GetId() const { return m_id; }
  int GetGroup() const { return m_group; }
  void SetGroup(int a_group) { m_group = a_group; }
  gmThreadState GetState() const { return m_state; }
  int GetStartTime() const { return m_startTime; }

  // --- what a native function sees ---
  int GetNumParams() const { return m_numParameters; }
  gmVariable* GetBase() { return m_stack + m_base; }
  // Parameter i, or a null value beyond the parameters passed.
  const gmVariable& Param(int a_i) const {
    return a_i < m_numParameters ? m_stack[m_base + a_i] : s_null;
  }
  int ParamType(int a_i) const { return Param(a_i).m_type; }
  int ParamInt(int a_i, int a_default = 0) const {
    return Param(a_i).m_type == GM_INT ? Param(a_i).m_int : a_default;
  }
  float ParamFloat(int a_i, float a_default = 0.0f) const {
    return Param(a_i).m_type == GM_FLOAT ? Param(a_i).m_float : a_default;
  }
  const char* ParamString(int a_i, const char* a_default = nullptr) const;
  gmTableObject* ParamTable(int a_i) const;
  gmFunctionObject* ParamFunction(int a_i) const;
  gmVariable* GetThis() { return m_stack + m_base - 2; }
  gmFunctionObject* GetFunctionObject() const;

  void Push(const gmVariable& a_v) { m_stack[m_top++] = a_v; }
  void PushNull() { m_stack[m_top++].SetNull(); }
  void PushInt(int a_i) { m_stack[m_top++].SetInt(a_i); }
  void PushFloat(float a_f) { m_stack[m_top++].SetFloat(a_f); }
  void PushV2(float a_x, float a_y) { m_stack[m_top++] = gmVariable::Vec2(a_x, a_y); }
  void PushV3(float a_x, float a_y, float a_z) { m_stack[m_top++] = gmVariable::Vec3(a_x, a_y, a_z); }
  // A new interned string from text (length -1: up to the terminating zero).
  void PushNewString(const char* a_text, int a_length = -1);
  void PushString(const gmStringObject* a_s) { m_stack[m_top++] = gmVariable::String(a_s); }
  void PushTable(const gmTableObject* a_t) { m_stack[m_top++] = gmVariable::Table(a_t); }
  void PushFunction(const gmFunctionObject* a_f);
  void PushUser(const gmUserObject* a_u) { m_stack[m_top++] = gmVariable::User(a_u); }
  void PushNewUser(void* a_user, int a_type);

  // Sets the wake time of a native function that returns GM_SYS_SLEEP.
  void SetWakeTime(int a_time) { m_timeStamp = a_time; }

  // --- the machine's side ---
  gmVariable* m_stack = nullptr;
  int m_size = 0;  // capacity in values
  int m_top = 0;   // first free slot
  int m_base = 0;  // parameter 0 of the current call
  gmStackFrame* m_frame = nullptr;
  const uint32_t* m_instruction = nullptr;

  int m_id = 0;
  int m_group = 0;
  gmThreadState m_state = GM_THREAD_KILLED;
  int m_timeStamp = 0;  // wake time while sleeping
  int m_startTime = 0;
  int m_numParameters = 0;
  int m_callerBase = 0;  // m_base of the script function that made the latest native call

  gmBlock* m_blocks = nullptr;
  gmPendingSignal* m_signals = nullptr;
  gmVariable m_blockResult = gmVariable::Null();  // what the first fired record released it with

  int m_debugFlags = 0;
  int m_debugFrame = 0;
  bool m_skipBool = false;  // the branch about to run again already has its bool result
  // A call prepared on the stack (this, function, arguments) that the thread
  // makes when it next runs: a new thread's first call, or a state's function.
  int m_pendingCall = -1;
  int m_executing = 0;          // runs of this thread in progress (nested runs)
  bool m_killRequested = false;  // ended while executing: stops at the next instruction

  // Links of the running, sleeping, blocked or exception list, and the id table.
  gmThread* m_listPrev = nullptr;
  gmThread* m_listNext = nullptr;
  gmThread* m_idNext = nullptr;
  // Links of the machine's list of released (SYS_PENDING) threads.
  gmThread* m_releasedPrev = nullptr;
  gmThread* m_releasedNext = nullptr;
  uint64_t m_blockedSeq = 0;  // when it entered the blocked list

  // Grows the stack so that a_extra more values fit above the top; false when
  // it cannot (the stack is then unchanged).
  bool Touch(int a_extra);

 private:
  static const gmVariable s_null;
  gmMachine* m_machine;
};
