// Running code: compiling texts, loading libraries, starting a thread's first
// call and running a thread at once; the registry of source texts.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "script/bytecode/gml0.h"
#include "script/compiler/unit.h"
#include "script/function_builder.h"
#include "script/machine.h"
#include "script/run_error.h"

namespace {

// CRC-32, reflected polynomial 0xEDB88320, initial and final inversion.
uint32_t Crc32(const char* a_text, size_t a_len) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < a_len; ++i) {
    crc ^= static_cast<uint8_t>(a_text[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Routes compiler messages into the machine's log.
class MachineLog : public velm::compiler::CompileLog {
 public:
  explicit MachineLog(gmMachine* a_machine) : m_machine(a_machine) {}
  void Write(const std::string& a_line) override { m_machine->AddLogEntry("%s", a_line.c_str()); }

 private:
  gmMachine* m_machine;
};

}  // namespace

namespace {

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

const void* const* gmMachine::s_loopTables[2] = {nullptr, nullptr};

bool gmMachine::PollInterrupt(char* a_message, size_t a_size) {
  m_pollCountdown = kPollInterval;
  // Back to the plain table before the request is taken: a request made in
  // between sets the poll table again.
  if (m_runTimeLimitMs <= 0) m_loopDispatch.store(s_loopTables[0], std::memory_order_relaxed);
  if (m_interruptRequest.exchange(0, std::memory_order_relaxed)) {
    std::snprintf(a_message, a_size, "%s", GM_ERROR_INTERRUPTED);
    return true;
  }
  if (m_runTimeLimitMs > 0 && MonotonicNs() - m_runStartNs > int64_t(m_runTimeLimitMs) * 1000000) {
    std::snprintf(a_message, a_size, "script ran longer than %d ms", m_runTimeLimitMs);
    return true;
  }
  return false;
}

// One level of nested running; leaves it however the run ends.
class gmRunLevel {
 public:
  explicit gmRunLevel(gmMachine* a_machine) : m_machine(a_machine), m_entered(a_machine->EnterRun()) {}
  ~gmRunLevel() {
    if (m_entered) --m_machine->m_runNesting;
  }
  gmRunLevel(const gmRunLevel&) = delete;
  gmRunLevel& operator=(const gmRunLevel&) = delete;
  bool Entered() const { return m_entered; }

 private:
  gmMachine* m_machine;
  bool m_entered;
};

bool gmMachine::EnterRun() {
  if (m_runNesting >= kMaxRunNesting) {
    AddLogEntry("too many nested script runs (more than %d)", kMaxRunNesting);
    return false;
  }
  ++m_runNesting;
  return true;
}

bool gmMachine::PushCall(gmThread* a_thread, const gmVariable& a_this, const gmVariable& a_function,
                         const gmVariable* a_args, int a_numArgs) {
  if (!a_thread->Touch(a_numArgs + 2 + GM_THREAD_SPARE_SLOTS)) {
    AddLogEntry("stack overflow");
    KillThread(a_thread);
    return false;
  }
  a_thread->Push(a_this);
  a_thread->Push(a_function);
  for (int i = 0; i < a_numArgs; ++i) a_thread->Push(a_args[i]);
  a_thread->m_pendingCall = a_numArgs;
  a_thread->m_instruction = nullptr;
  return true;
}

gmFunctionObject* gmMachine::CompileToFunction(const char* a_text, const char* a_fileName, int* a_errors) {
  gmGCDisabler off(GetGC());
  MachineLog log(this);
  gmFunctionObject* root = nullptr;
  try {
    velm::bytecode::CompiledUnit unit;
    const bool debugInfo = m_debugMode || m_keepDebugInfo;
    int errors = velm::compiler::CompileText(a_text, debugInfo, &log, &unit);
    if (a_errors) *a_errors = errors;
    if (errors) return nullptr;
    uint32_t sourceId = debugInfo ? AddSource(a_text, a_fileName) : 0;
    root = gmBuildFunctions(this, unit, debugInfo, sourceId);
  } catch (const gmRunError& e) {
    AddLogEntry("%s", e.What());
  } catch (const std::bad_alloc&) {
    AddLogEntry("%s", GM_ERROR_OUT_OF_MEMORY);
  }
  if (!root && a_errors) *a_errors = 1;
  return root;
}

int gmMachine::RunText(const char* a_text, int* a_threadId, bool a_runNow, const gmVariable* a_this,
                       const char* a_fileName) {
  gmRunLevel level(this);
  if (!level.Entered()) return 1;
  int errors = 0;
  gmFunctionObject* root = CompileToFunction(a_text, a_fileName, &errors);
  if (!root) return errors ? errors : 1;
  gmThread* t = NewThread(a_threadId);
  gmVariable self = a_this ? *a_this : gmVariable::Null();
  if (!PushCall(t, self, gmVariable::Object(GM_FUNCTION, root), nullptr, 0)) return 0;
  if (a_runNow) Execute(t);
  return 0;
}

int gmMachine::CheckText(const char* a_text) {
  MachineLog log(this);
  return velm::compiler::CheckText(a_text, &log);
}

bool gmMachine::RunLibrary(const uint8_t* a_data, size_t a_size, int* a_threadId, const char* a_fileName) {
  gmRunLevel level(this);
  if (!level.Entered()) return false;
  gmFunctionObject* root = nullptr;
  gmThread* t = nullptr;
  {
    // Half-built functions are reachable from nothing: no collection while
    // loading. The run itself collects as a compiled text's does.
    gmGCDisabler off(GetGC());
    velm::bytecode::CompiledUnit unit;
    std::string source;
    try {
      if (velm::bytecode::LoadLibrary(a_data, a_size, &unit, &source)) {
        const bool debugInfo = m_debugMode || m_keepDebugInfo;
        uint32_t sourceId = (debugInfo && !source.empty()) ? AddSource(source.c_str(), a_fileName) : 0;
        root = gmBuildFunctions(this, unit, debugInfo, sourceId, true);
      }
    } catch (const gmRunError& e) {
      AddLogEntry("%s", e.What());
    } catch (const std::bad_alloc&) {
      AddLogEntry("%s", GM_ERROR_OUT_OF_MEMORY);
    }
    if (!root) {
      AddLogEntry("%s", velm::bytecode::kLibraryLoadError);
      return false;
    }
    // Pushed on the thread's stack, the root is reachable once collection resumes.
    t = NewThread(a_threadId);
    if (!PushCall(t, gmVariable::Null(), gmVariable::Object(GM_FUNCTION, root), nullptr, 0)) return true;
  }
  Execute(t);
  return true;
}

gmThread* gmMachine::RunFunction(gmFunctionObject* a_function, const gmVariable& a_this, int* a_threadId,
                                 gmVariable* a_return) {
  gmRunLevel level(this);
  if (!level.Entered()) return nullptr;
  int id = 0;
  gmThread* t = NewThread(&id);
  if (a_threadId) *a_threadId = id;
  if (!PushCall(t, a_this, gmVariable::Object(GM_FUNCTION, a_function), nullptr, 0)) return nullptr;
  Execute(t, a_return);
  return LookupThread(id);
}

void gmMachine::Execute(gmThread* a_thread, gmVariable* a_return) {
  if (a_thread->m_state != GM_THREAD_RUNNING) return;
  gmThread* previous = m_currentThread;
  // A time limit counts from the outermost run: nested runs are part of it.
  if (!previous && m_runTimeLimitMs > 0) m_runStartNs = MonotonicNs();
  // Stored as an atomic: a signal handler or another thread may ask whether
  // a thread runs (IsExecuting).
  __atomic_store_n(&m_currentThread, a_thread, __ATOMIC_RELAXED);
  ++a_thread->m_executing;
  // An allocation that cannot be made, or a size that cannot be represented,
  // fails the running thread as any other run-time error does. Caught here,
  // outside the interpreter's loop, which then keeps its code unchanged.
  try {
    Interpret(a_thread, a_return);
  } catch (const gmRunError& e) {
    FailThread(a_thread, e.What());
  } catch (const std::bad_alloc&) {
    FailThread(a_thread, GM_ERROR_OUT_OF_MEMORY);
  }
  --a_thread->m_executing;
  __atomic_store_n(&m_currentThread, previous, __ATOMIC_RELAXED);
  if (a_thread->m_state == GM_THREAD_KILLED && !a_thread->m_executing && !a_thread->m_idNext &&
      LookupThread(a_thread->m_id) != a_thread) {
    // Killed while executing: recycle now that its run is over.
    bool pooled = false;
    for (gmThread* p : m_pool) pooled = pooled || p == a_thread;
    if (!pooled) {
      if (int(m_pool.size()) < kThreadPool)
        m_pool.push_back(a_thread);
      else
        DeleteThread(a_thread);
    }
  }
}

void gmMachine::FailThread(gmThread* a_thread, const char* a_message) {
  AddLogEntry("%s", a_message);
  // Thrown inside a native function: its caller is where the report starts,
  // as for a native function that fails.
  const int base = a_thread->m_base;
  if (base >= 1 && base <= a_thread->m_top) {
    const gmVariable& fn = a_thread->m_stack[base - 1];
    if (fn.m_type == GM_FUNCTION && fn.GetFunctionObject()->IsNative()) a_thread->m_base = a_thread->m_callerBase;
  }
  LogCallStack(a_thread);
  bool keep = m_hooks.m_machineCallback && m_hooks.m_machineCallback(this, GM_MACHINE_EXCEPTION, a_thread);
  if (keep && m_debugMode && m_debugHooks.m_isStopped) {
    ChangeThreadState(a_thread, GM_THREAD_EXCEPTION);
    return;
  }
  KillThread(a_thread);
}

// --------------------------------------------------------------- sources

uint32_t gmMachine::AddSource(const char* a_text, const char* a_fileName) {
  uint32_t id = Crc32(a_text, std::strlen(a_text));
  for (const Source& s : m_sources)
    if (s.m_id == id) return id;
  m_sources.push_back({id, a_text, a_fileName ? a_fileName : "unknown"});
  return id;
}

bool gmMachine::GetSource(uint32_t a_id, const char** a_text, const char** a_fileName) const {
  for (const Source& s : m_sources) {
    if (s.m_id != a_id) continue;
    if (a_text) *a_text = s.m_text.c_str();
    if (a_fileName) *a_fileName = s.m_fileName.c_str();
    return true;
  }
  return false;
}
