/*
 * Connects a machine's debug hooks to a message stream. Update pulls commands, and Apply turns
 * them into thread flags, breakpoint changes or answers. The machine calls the static hooks, which
 * find the session through the hooks' user pointer and decide from the flags, the recorded call
 * depth and the breakpoint table whether to hold the thread. Outgoing messages share the one
 * buffer m_out, which Flush sends and empties, so each has to be flushed before the next begins.
 * Commands have no effect before Open succeeds or after Close.
 */
#include "script/debug_session.h"

#include "script/function_object.h"
#include "script/gc.h"
#include "script/machine.h"
#include "script/operators.h"
#include "script/thread.h"

namespace {

// The called function lies in the slot just below parameter 0: a frame with base 5 has it in slot
// 4. Base 0 has no such slot and gives null, as does a value of another type.
const gmFunctionObject* FunctionAt(const gmThread* a_thread, int a_base) {
  if (a_base < 1 || a_base > a_thread->m_top) return nullptr;
  const gmVariable& v = a_thread->m_stack[a_base - 1];
  return v.m_type == GM_FUNCTION ? v.GetFunctionObject() : nullptr;
}

// Calls made by the thread's script functions: the depth a step compares.
int Depth(const gmThread* a_thread) {
  int depth = 0;
  for (const gmStackFrame* f = a_thread->m_frame; f; f = f->m_prev) ++depth;
  return depth;
}

// Commands name threads by id, and the thread may have ended since the debugger heard of it; a
// killed one counts as missing.
gmThread* LiveThread(gmMachine* a_machine, int a_id) {
  gmThread* t = a_machine->LookupThread(a_id);
  return t && t->GetState() != GM_THREAD_KILLED ? t : nullptr;
}

}  // namespace

int gmDebugLineOf(const gmFunctionObject* a_function, const uint32_t* a_instruction) {
  if (!a_function || !a_instruction || a_function->IsNative() || !a_function->GetCode()) return 0;
  // Takes one word back, so that a return address counts as part of the call before it and not as
  // the line that follows. A pointer 6 words in looks up byte offset 20.
  const ptrdiff_t words = a_instruction - a_function->GetCode();
  if (words <= 0) return a_function->LineAt(0);
  return a_function->LineAt(uint32_t(words - 1) * 4);
}

void gmDebugFrames(gmThread* a_thread, std::vector<gmDebugFrame>* a_frames) {
  a_frames->clear();
  // A thread without a stack gives an empty list, which is why Stop tests for one.
  if (!a_thread->m_stack) return;
  int base = a_thread->m_base;
  const uint32_t* ip = a_thread->m_instruction;
  const gmStackFrame* frame = a_thread->m_frame;
  for (;;) {
    const gmFunctionObject* fn = FunctionAt(a_thread, base);
    a_frames->push_back({fn, ip, base, gmDebugLineOf(fn, ip)});
    if (!frame || !frame->m_returnAddress) break;
    // A saved frame holds where its caller goes on, so each round reports the current function and
    // then moves to the caller's instruction and base.
    ip = frame->m_returnAddress;
    base = frame->m_returnBase;
    frame = frame->m_prev;
  }
}

// ---------------------------------------------------------------- session

gmDebugSession* gmDebugSession::Of(gmMachine* a_machine) {
  if (!a_machine || !a_machine->GetDebugMode()) return nullptr;
  return static_cast<gmDebugSession*>(a_machine->GetDebugHooks().m_user);
}

bool gmDebugSession::Open(gmMachine* a_machine, Send a_send, Pull a_pull, void* a_user) {
  if (m_machine || !a_machine || !a_machine->GetDebugMode() || a_machine->GetDebugHooks().m_user) return false;
  m_machine = a_machine;
  m_send = a_send;
  m_pull = a_pull;
  m_user = a_user;
  gmDebugHooks& hooks = a_machine->GetDebugHooks();
  hooks.m_line = OnLine;
  hooks.m_call = OnCall;
  hooks.m_return = OnReturn;
  hooks.m_isStopped = OnIsStopped;
  hooks.m_interrupt = OnInterrupt;
  hooks.m_user = this;
  // Kept so that OnMachineEvent can pass events on and Close can put it back.
  m_previousCallback = a_machine->GetHooks().m_machineCallback;
  a_machine->GetHooks().m_machineCallback = OnMachineEvent;
  return true;
}

void gmDebugSession::Close() {
  // Lets the destructor call Close whether or not the session is open or was closed before.
  if (!m_machine) return;
  m_out.Clear();
  m_out.Word(gmDebugCode("dend"));
  Flush();
  // The hooks are detached and m_machine is cleared before the exception threads are ended, so
  // events raised by their end go to the previous callback and no longer to this session.
  gmMachine* machine = m_machine;
  machine->GetDebugHooks() = gmDebugHooks();
  machine->GetHooks().m_machineCallback = m_previousCallback;
  m_machine = nullptr;
  m_previousCallback = nullptr;
  m_breakpoints.clear();
  // Threads kept for the debugger after an error have nobody to show them to.
  machine->EndExceptionThreads();
  machine->VisitThreads(
      [](gmThread* a_thread, void*) {
        // Flags left here would still count in a session opened later, since OnIsStopped looks at
        // nothing else.
        a_thread->m_debugFlags = a_thread->m_debugFrame = 0;
        return true;
      },
      nullptr);
}

bool gmDebugSession::BreakAtNextLine(gmThread* a_thread) {
  if (!Of(a_thread->GetMachine())) return false;
  // Both flags are set so that whichever comes first counts: a line at this depth or above stops
  // in OnLine, and a call is followed into the callee by OnCall.
  a_thread->m_debugFlags = GM_DEBUG_STEP_OVER | GM_DEBUG_STEP_INTO;
  a_thread->m_debugFrame = Depth(a_thread);
  return true;
}

// The buffer is emptied even without a send function; otherwise unsent messages would pile up in
// front of the next one.
void gmDebugSession::Flush() {
  if (m_send) m_send(m_user, m_out.Data(), m_out.Size());
  m_out.Clear();
}

// The machine is tested again before each pull because an "mend" command closes the session from
// inside Apply.
void gmDebugSession::Update() {
  const void* data = nullptr;
  int size = 0;
  while (m_machine && m_pull && m_pull(m_user, &data, &size)) Apply(data, size);
}

void gmDebugSession::Apply(const void* a_data, int a_size) {
  if (!m_machine) return;
  gmDebugReader in(a_data, a_size);
  const int32_t code = in.Word();
  // Replaces the flags instead of adding to them, so any of these commands also releases a thread
  // held as stopped. The depth recorded here is what later hooks compare with: a step out begun at
  // depth 3 stops once a return has brought the depth down to 2.
  auto steer = [&](int a_flags) {
    gmThread* t = LiveThread(m_machine, in.Word());
    if (!t) return;
    t->m_debugFlags = a_flags;
    t->m_debugFrame = a_flags ? Depth(t) : 0;
  };
  switch (code) {
    case gmDebugCode("mrun"):
      steer(0);
      break;
    case gmDebugCode("mbrk"):
    case gmDebugCode("msin"):
      steer(GM_DEBUG_STEP_OVER | GM_DEBUG_STEP_INTO);
      break;
    case gmDebugCode("msov"):
      steer(GM_DEBUG_STEP_OVER);
      break;
    case gmDebugCode("msou"):
      steer(GM_DEBUG_STEP_OUT);
      break;
    case gmDebugCode("mgct"): {
      gmThread* t = LiveThread(m_machine, in.Word());
      const int frame = in.Word();
      if (t) SendContext(t, frame);
      break;
    }
    case gmDebugCode("mgsr"):
      SendSource(uint32_t(in.Word()));
      break;
    case gmDebugCode("msbp"): {
      // Read into locals one at a time: each Word moves the cursor, and C++ does not fix the order
      // in which call arguments are evaluated.
      const int reply = in.Word();
      const uint32_t source = uint32_t(in.Word());
      const int line = in.Word();
      const int thread = in.Word();
      const int enabled = in.Word();
      SetBreakpoint(reply, source, line, thread, enabled);
      break;
    }
    case gmDebugCode("mgti"):
      SendThreadList();
      break;
    case gmDebugCode("mend"):
      Close();
      break;
    default:  // "mgvi" and unknown codes
      break;
  }
}

// ------------------------------------------------------------------ hooks

bool gmDebugSession::Stop(gmThread* a_thread) {
  // Overwrites any step in progress. The thread stays held until a command replaces this flag or
  // the session closes.
  a_thread->m_debugFlags = GM_DEBUG_STOPPED;
  a_thread->m_debugFrame = 0;
  std::vector<gmDebugFrame> frames;
  gmDebugFrames(a_thread, &frames);
  const gmFunctionObject* fn = frames.empty() ? nullptr : frames[0].m_function;
  const gmFunctionDebug* debug = fn ? fn->GetDebug() : nullptr;
  m_out.Clear();
  m_out.Word(gmDebugCode("dbrk")).Word(a_thread->GetId());
  m_out.Word(int32_t(debug ? debug->m_sourceId : 0)).Word(frames.empty() ? 0 : frames[0].m_line);
  Flush();
  return true;
}

bool gmDebugSession::OnLine(gmThread* a_thread) {
  gmDebugSession* s = Of(a_thread->GetMachine());
  if (!s) return false;
  // Stepping over stops at the next line of the frame it started in, or of
  // a caller once that frame has returned.
  if ((a_thread->m_debugFlags & GM_DEBUG_STEP_OVER) && Depth(a_thread) <= a_thread->m_debugFrame)
    return s->Stop(a_thread);
  if (s->m_breakpoints.empty()) return false;
  // Keys lie one word past a line's instruction (see SetBreakpoint), so the thread's pointer is
  // looked up just as it stands.
  auto found = s->m_breakpoints.find(a_thread->m_instruction);
  if (found == s->m_breakpoints.end()) return false;
  if (found->second != 0 && found->second != a_thread->GetId()) return false;
  return s->Stop(a_thread);
}

bool gmDebugSession::OnCall(gmThread* a_thread) {
  if (!Of(a_thread->GetMachine()) || !(a_thread->m_debugFlags & GM_DEBUG_STEP_INTO)) return false;
  // Into the callee: it stops at its first line, as a step over started there
  // would (stopping here, before that line's instruction, would stop twice).
  a_thread->m_debugFlags = GM_DEBUG_STEP_OVER;
  // Measured anew for the callee. With the caller's value, say 2, lines at depth 3 would fail the
  // test in OnLine and the step would run through the call.
  a_thread->m_debugFrame = Depth(a_thread);
  return false;
}

bool gmDebugSession::OnReturn(gmThread* a_thread) {
  gmDebugSession* s = Of(a_thread->GetMachine());
  if (!s || !(a_thread->m_debugFlags & (GM_DEBUG_STEP_OVER | GM_DEBUG_STEP_OUT))) return false;
  // Only leaving the frame where the step began counts: a step begun at depth 2 ignores a return
  // from 3 to 2 and stops when the depth falls to 1.
  if (Depth(a_thread) >= a_thread->m_debugFrame) return false;
  return s->Stop(a_thread);
}

bool gmDebugSession::OnIsStopped(gmThread* a_thread) { return (a_thread->m_debugFlags & GM_DEBUG_STOPPED) != 0; }

bool gmDebugSession::OnInterrupt(gmThread* a_thread) {
  gmDebugSession* s = Of(a_thread->GetMachine());
  return s && s->Stop(a_thread);
}

bool gmDebugSession::OnMachineEvent(gmMachine* a_machine, int a_event, gmThread* a_thread) {
  // Reads the user pointer directly and not through Of, so the debug mode plays no part in passing
  // events on.
  gmDebugSession* s = static_cast<gmDebugSession*>(a_machine->GetDebugHooks().m_user);
  if (!s) return false;
  // Its result is dropped; the value returned to the machine is this session's own.
  if (s->m_previousCallback) s->m_previousCallback(a_machine, a_event, a_thread);
  if (!a_thread) return false;
  switch (a_event) {
    case GM_MACHINE_THREAD_CREATE:
    case GM_MACHINE_THREAD_DESTROY:
      s->m_out.Clear();
      s->m_out.Word(gmDebugCode(a_event == GM_MACHINE_THREAD_CREATE ? "drun" : "dstp")).Word(a_thread->GetId());
      s->Flush();
      return false;
    case GM_MACHINE_EXCEPTION:
      s->m_out.Clear();
      s->m_out.Word(gmDebugCode("dexc")).Word(a_thread->GetId());
      s->Flush();
      // These texts carry no thread id, so they have to follow the "dexc" that names the thread.
      for (const std::string& entry : a_machine->GetLog()) {
        s->m_out.Word(gmDebugCode("derr")).String(entry.c_str());
        s->Flush();
      }
      // The thread stays, in EXCEPTION, for the debugger to show.
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------- answers

void gmDebugSession::WriteTyped(const gmVariable& a_value) {
  // Bounds the text of a value, however long. The word after it is the object's reference, or 0
  // for a value that is not one.
  char text[257];
  gmDisplayTextWithType(m_machine, a_value, text, sizeof text);
  m_out.String(text).Word(a_value.IsReference() ? int32_t(a_value.m_ref) : 0);
}

void gmDebugSession::SendContext(gmThread* a_thread, int a_frame) {
  std::vector<gmDebugFrame> frames;
  gmDebugFrames(a_thread, &frames);
  // A frame number outside the stack gets no answer at all, not even an empty context.
  if (a_frame < 0 || a_frame >= int(frames.size())) return;
  m_out.Clear();
  m_out.Word(gmDebugCode("dctx")).Word(a_thread->GetId()).Word(a_frame);
  Flush();
  for (int i = 0; i < int(frames.size()); ++i) {
    const gmDebugFrame& f = frames[size_t(i)];
    const gmFunctionDebug* debug = f.m_function ? f.m_function->GetDebug() : nullptr;
    const char* name = f.m_function ? (f.m_function->GetDebugName() ? f.m_function->GetDebugName() : "__unknown")
                                    : "unknown";
    m_out.Word(gmDebugCode("call")).Word(i).String(name);
    m_out.Word(int32_t(f.m_function && debug ? debug->m_sourceId : 0)).Word(f.m_function ? f.m_line : 0);
    m_out.String("this");
    // The "this" value lies two slots below parameter 0, under the function: base 5 reads slot 3.
    // A base below 2 falls back to slot 0, which keeps the index from going negative.
    WriteTyped(a_thread->m_stack[f.m_base - 2 >= 0 ? f.m_base - 2 : 0]);
    Flush();
    // Every frame is listed, but only the requested one has its variables sent.
    if (i != a_frame || !f.m_function) continue;
    const int slots = f.m_function->GetFrameSlots();
    // Slots at or above the thread's top are left out, so fewer may be sent than the function
    // declares.
    for (int v = 0; v < slots && f.m_base + v < a_thread->m_top; ++v) {
      const bool named = debug && size_t(v) < debug->m_localNames.size();
      m_out.Word(gmDebugCode("vari")).String(named ? debug->m_localNames[size_t(v)].c_str() : "__unknown");
      WriteTyped(a_thread->m_stack[f.m_base + v]);
      Flush();
    }
  }
  m_out.Word(gmDebugCode("done"));
  Flush();
}

void gmDebugSession::SendSource(uint32_t a_sourceId) {
  const char* text = nullptr;
  const char* fileName = nullptr;
  // An unknown source id is not answered.
  if (!m_machine->GetSource(a_sourceId, &text, &fileName)) return;
  m_out.Clear();
  m_out.Word(gmDebugCode("dsrc")).Word(int32_t(a_sourceId)).String(fileName).String(text);
  Flush();
}

void gmDebugSession::SendThreadList() {
  m_out.Clear();
  m_out.Word(gmDebugCode("dthi"));
  Flush();
  m_machine->VisitThreads(
      [](gmThread* a_thread, void* a_user) {
        auto* s = static_cast<gmDebugSession*>(a_user);
        int status = 3;
        // Tested before the states, because being held is a debug flag and the thread keeps its
        // ordinary state meanwhile. States not named below are sent as 3.
        if (a_thread->m_debugFlags & GM_DEBUG_STOPPED) {
          status = 4;
        } else if (a_thread->GetState() == GM_THREAD_RUNNING) {
          status = 0;
        } else if (a_thread->GetState() == GM_THREAD_BLOCKED) {
          status = 1;
        } else if (a_thread->GetState() == GM_THREAD_SLEEPING) {
          status = 2;
        }
        s->m_out.Word(gmDebugCode("thri")).Word(a_thread->GetId()).Word(status);
        s->Flush();
        return true;
      },
      this);
  m_out.Word(gmDebugCode("done"));
  Flush();
}

void gmDebugSession::SetBreakpoint(int a_reply, uint32_t a_sourceId, int a_line, int a_threadId, int a_enabled) {
  // The line's instruction in the first function of that source that has it,
  // in the collector's order; the breakpoint is the instruction after it.
  const uint32_t* address = nullptr;
  const int lists[] = {0, 1, 2, 4};
  for (int list : lists) {
    if (address) break;
    m_machine->GetGC().ForEachObject(list, [&](gmObject* a_object) {
      // The visit goes on after a match, so the remaining objects are passed over by testing the
      // address.
      if (address || a_object->GetType() != GM_FUNCTION) return;
      const auto* fn = static_cast<const gmFunctionObject*>(a_object);
      const gmFunctionDebug* debug = fn->GetDebug();
      if (fn->IsNative() || !fn->GetCode() || !debug || debug->m_sourceId != a_sourceId) return;
      for (const gmLineEntry& e : debug->m_lines) {
        // An entry whose instruction would not lie wholly inside the code is skipped.
        if (e.m_line != a_line || e.m_offset + 4 > fn->GetCodeSize()) continue;
        // Line entries hold byte offsets while code is addressed in words: offset 12 is word 3,
        // and the key is word 4.
        address = fn->GetCode() + e.m_offset / 4 + 1;
        return;
      }
    });
  }
  // Stays 0 when no function of that source has code for the line.
  int result = 0;
  if (address) {
    auto found = m_breakpoints.find(address);
    if (found == m_breakpoints.end()) {
      m_breakpoints[address] = a_threadId;
      result = 1;
    } else if (a_enabled == 0) {
      m_breakpoints.erase(found);
      result = 1;
    }
  }
  m_out.Clear();
  m_out.Word(gmDebugCode("dack")).Word(a_reply).Word(result);
  Flush();
}
