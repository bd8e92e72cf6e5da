// debug_session.h - gmDebugSession, the machine's end of a debugger: it reads
// command messages (debug_message.h) from the debugger, applies them to the
// machine's threads and breakpoints, and sends back stops, thread events,
// contexts, sources and thread lists. It works only in debug mode; while open
// it owns the machine's debug hooks and its machine callback (the one it
// found is still called first, and comes back when the session closes).
//
// Commands (operand words after the code):
//   mrun id                run on            mbrk id / msin id  stop at the next line or call
//   msov id                step over         msou id            step out
//   mgct id frame          send "dctx"       mgsr source        send "dsrc"
//   msbp reply source line thread enabled    set or clear a breakpoint, answer "dack"
//   mgti                   send "dthi"       mgvi id            ignored
//   mend                   end the session
// Notifications: dbrk id source line, dexc id (then one derr text per log
// entry), drun id, dstp id, dsrc source file text, dctx ... done, dthi ...
// done, dack reply result, dend.
//
//   Open(machine, send, pull, user), Close(), IsOpen(), Update(), Apply(data, size)
//   gmDebugSession::Of(machine)          the session attached to a machine, or null
//   gmDebugSession::BreakAtNextLine(t)   what the script function "debug" does
//   gmDebugFrames(thread, frames)        the call stack, innermost first
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "script/debug_message.h"

class gmMachine;
class gmThread;
class gmFunctionObject;
struct gmVariable;

// Debug flags of a thread (gmThread::m_debugFlags).
enum gmDebugFlag {
  GM_DEBUG_STEP_OVER = 1,
  GM_DEBUG_STEP_INTO = 2,  // stop at the next call
  GM_DEBUG_STEP_OUT = 4,
  GM_DEBUG_STOPPED = 8,  // held by the debugger
};

// One frame of a thread's call stack.
struct gmDebugFrame {
  const gmFunctionObject* m_function;  // null when the frame's function value is not a function
  const uint32_t* m_instruction;       // where it is (the return address for callers)
  int m_base;                          // parameter 0 on the thread's stack
  int m_line;                          // 0 without a line table
};

// The frames of a thread, innermost first.
void gmDebugFrames(gmThread* a_thread, std::vector<gmDebugFrame>* a_frames);
// The line of a frame's instruction: the last line entry at or before it.
int gmDebugLineOf(const gmFunctionObject* a_function, const uint32_t* a_instruction);

class gmDebugSession {
 public:
  // Hands a finished message to the debugger.
  using Send = void (*)(void* a_user, const void* a_data, int a_size);
  // The debugger's next command, or false when it has none.
  using Pull = bool (*)(void* a_user, const void** a_data, int* a_size);

  gmDebugSession() = default;
  ~gmDebugSession() { Close(); }
  gmDebugSession(const gmDebugSession&) = delete;
  gmDebugSession& operator=(const gmDebugSession&) = delete;

  // False (nothing changes) outside debug mode, when this session is open or
  // another one is attached to the machine.
  bool Open(gmMachine* a_machine, Send a_send, Pull a_pull, void* a_user);
  // Sends "dend", gives the hooks back, kills the threads held in EXCEPTION
  // and clears every thread's debug state.
  void Close();
  bool IsOpen() const { return m_machine != nullptr; }
  gmMachine* GetMachine() const { return m_machine; }
  // Applies every command the debugger has.
  void Update();
  // Applies one command; malformed or unknown ones change nothing.
  void Apply(const void* a_data, int a_size);

  static gmDebugSession* Of(gmMachine* a_machine);
  // The thread stops at its next line or call; false (nothing done) when no
  // session is attached in debug mode.
  static bool BreakAtNextLine(gmThread* a_thread);
  // Breakpoints set, by code address.
  size_t NumBreakpoints() const { return m_breakpoints.size(); }

 private:
  static bool OnLine(gmThread* a_thread);
  static bool OnCall(gmThread* a_thread);
  static bool OnReturn(gmThread* a_thread);
  static bool OnIsStopped(gmThread* a_thread);
  static bool OnInterrupt(gmThread* a_thread);
  static bool OnMachineEvent(gmMachine* a_machine, int a_event, gmThread* a_thread);

  // Holds the thread and says where ("dbrk").
  bool Stop(gmThread* a_thread);
  void Flush();
  void SendContext(gmThread* a_thread, int a_frame);
  void SendSource(uint32_t a_sourceId);
  void SendThreadList();
  void SetBreakpoint(int a_reply, uint32_t a_sourceId, int a_line, int a_threadId, int a_enabled);
  void WriteTyped(const gmVariable& a_value);

  gmMachine* m_machine = nullptr;
  Send m_send = nullptr;
  Pull m_pull = nullptr;
  void* m_user = nullptr;
  bool (*m_previousCallback)(gmMachine*, int, gmThread*) = nullptr;
  gmDebugWriter m_out;
  std::unordered_map<const uint32_t*, int> m_breakpoints;  // code address -> thread id (0: all)
};
