// The machine's threads: creation and pooling, the state lists, the clock,
// signals and blocks, states, running texts and libraries, and reset.
#include <cstdlib>
#include <cstring>

#include "script/bytecode/gml0.h"
#include "script/compiler/unit.h"
#include "script/lib/core_lib.h"
#include "script/function_builder.h"
#include "script/machine.h"

gmMachineCallback gmMachine::s_machineCallback = nullptr;

namespace {

// The list heads are threads that are never scheduled; an empty list points at itself.
void InitHead(gmThread& a_head) { a_head.m_listPrev = a_head.m_listNext = &a_head; }

void Unlink(gmThread* a_thread) {
  if (!a_thread->m_listNext) return;
  a_thread->m_listPrev->m_listNext = a_thread->m_listNext;
  a_thread->m_listNext->m_listPrev = a_thread->m_listPrev;
  a_thread->m_listPrev = a_thread->m_listNext = nullptr;
}

void InsertBefore(gmThread* a_at, gmThread* a_thread) {
  a_thread->m_listNext = a_at;
  a_thread->m_listPrev = a_at->m_listPrev;
  a_at->m_listPrev->m_listNext = a_thread;
  a_at->m_listPrev = a_thread;
}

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

// ---------------------------------------------------------------- thread

const gmVariable gmThread::s_null = gmVariable::Null();

gmThread::~gmThread() { std::free(m_stack); }

bool gmThread::Touch(int a_extra) {
  int need = m_top + a_extra;
  if (need <= m_size) return true;
  int size = m_size > 0 ? m_size : GM_THREAD_INITIAL_STACK;
  while (size < need) {
    if (size * int(sizeof(gmVariable)) > GM_THREAD_MAX_GROW_BYTES) return false;
    size *= 2;
  }
  auto* grown = static_cast<gmVariable*>(std::realloc(static_cast<void*>(m_stack), size_t(size) * sizeof(gmVariable)));
  if (!grown) return false;
  m_stack = grown;
  m_size = size;
  return true;
}

const char* gmThread::ParamString(int a_i, const char* a_default) const {
  const gmVariable& v = Param(a_i);
  return v.m_type == GM_STRING ? v.GetStringObject()->GetString() : a_default;
}

gmTableObject* gmThread::ParamTable(int a_i) const {
  const gmVariable& v = Param(a_i);
  return v.m_type == GM_TABLE ? v.GetTableObject() : nullptr;
}

gmFunctionObject* gmThread::ParamFunction(int a_i) const {
  const gmVariable& v = Param(a_i);
  return v.m_type == GM_FUNCTION ? v.GetFunctionObject() : nullptr;
}

gmFunctionObject* gmThread::GetFunctionObject() const {
  const gmVariable& v = m_stack[m_base - 1];
  return v.m_type == GM_FUNCTION ? v.GetFunctionObject() : nullptr;
}

void gmThread::PushNewString(const char* a_text, int a_length) {
  gmStringObject* s = m_machine->AllocStringObject(a_text, a_length);
  m_stack[m_top++] = gmVariable::String(s);
}

void gmThread::PushFunction(const gmFunctionObject* a_f) { m_stack[m_top++] = gmVariable::Object(GM_FUNCTION, a_f); }

void gmThread::PushNewUser(void* a_user, int a_type) {
  gmUserObject* u = m_machine->AllocUserObject(a_user, a_type);
  m_stack[m_top++] = gmVariable::User(u);
}

// ------------------------------------------------------- machine: set-up

void gmMachine::InitThreads() {
  InitHead(m_running);
  InitHead(m_sleeping);
  InitHead(m_blocked);
  InitHead(m_exception);
  gmGCDisabler off(GetGC());
  m_stateType = m_types.NewUserType("gmState");
  m_types.SetCallbacks(m_stateType, StateTrace, StateDestruct, nullptr);
  gmRegisterCoreLibrary(this);
}

void gmMachine::DestroyThreads() {
  gmThread* heads[] = {&m_running, &m_sleeping, &m_blocked, &m_exception};
  for (gmThread* head : heads) {
    while (head->m_listNext && head->m_listNext != head) {
      gmThread* t = head->m_listNext;
      Unlink(t);
      RemoveBlocks(t);
      RemoveSignals(t);
      FreeFrames(t);
      delete t;
    }
  }
  for (gmThread* t : m_pool) delete t;
  m_pool.clear();
  std::memset(m_idTable, 0, sizeof m_idTable);
  std::memset(m_blockTable, 0, sizeof m_blockTable);
  while (m_freeFrames) {
    gmStackFrame* f = m_freeFrames;
    m_freeFrames = f->m_prev;
    delete f;
  }
  m_numThreads = 0;
  m_currentThread = m_nextThread = nullptr;
}

void gmMachine::Reset() { ResetRuntime(); }

void gmMachine::MarkThreadRoots(gmGarbageCollector* a_gc) {
  gmThread* heads[] = {&m_running, &m_blocked, &m_sleeping, &m_exception};
  for (gmThread* head : heads) {
    if (!head->m_listNext) continue;
    for (gmThread* t = head->m_listNext; t != head; t = t->m_listNext) {
      for (int i = 0; i < t->m_top; ++i) a_gc->MarkVariable(t->m_stack[i]);
      for (gmPendingSignal* s = t->m_signals; s; s = s->m_next) a_gc->MarkVariable(s->m_value);
      for (gmBlock* b = t->m_blocks; b; b = b->m_nextInThread) a_gc->MarkVariable(b->m_value);
      a_gc->MarkVariable(t->m_blockResult);
    }
  }
}

// ------------------------------------------------------------ threads

gmStackFrame* gmMachine::NewFrame() {
  gmStackFrame* f = m_freeFrames;
  if (f) {
    m_freeFrames = f->m_prev;
  } else {
    f = new gmStackFrame;
  }
  f->m_flags = GM_FRAME_NONE;
  return f;
}

void gmMachine::FreeFrames(gmThread* a_thread) {
  while (gmStackFrame* f = a_thread->m_frame) {
    a_thread->m_frame = f->m_prev;
    f->m_prev = m_freeFrames;
    m_freeFrames = f;
  }
}

gmThread* gmMachine::NewThread(int* a_id) {
  gmThread* t;
  if (!m_pool.empty()) {
    t = m_pool.back();
    m_pool.pop_back();
  } else {
    t = new gmThread(this);
  }
  // Ids stay unique among live threads, also after the counter wraps.
  do {
    ++m_nextThreadId;
    if (m_nextThreadId <= 0) m_nextThreadId = 1;
  } while (LookupThread(m_nextThreadId));
  t->m_id = m_nextThreadId;
  t->m_group = m_currentThread ? m_currentThread->m_group : 0;
  t->m_startTime = m_time;
  t->m_timeStamp = 0;
  t->m_top = t->m_base = 0;
  t->m_frame = nullptr;
  t->m_instruction = nullptr;
  t->m_numParameters = 0;
  t->m_debugFlags = t->m_debugFrame = 0;
  t->m_skipBool = false;
  t->m_pendingCall = -1;
  t->m_killRequested = false;
  t->m_blockResult.SetNull();
  t->Touch(GM_THREAD_INITIAL_STACK);

  gmThread** link = &m_idTable[t->m_id & (kThreadBuckets - 1)];
  while (*link && (*link)->m_id < t->m_id) link = &(*link)->m_idNext;
  t->m_idNext = *link;
  *link = t;
  ++m_numThreads;

  t->m_state = GM_THREAD_RUNNING;
  ListAppend(m_running, t);
  if (a_id) *a_id = t->m_id;
  return t;
}

gmThread* gmMachine::LookupThread(int a_id) const {
  for (gmThread* t = m_idTable[a_id & (kThreadBuckets - 1)]; t; t = t->m_idNext) {
    if (t->m_id == a_id) return t;
    if (t->m_id > a_id) break;
  }
  return nullptr;
}

void gmMachine::ListAppend(gmThread& a_head, gmThread* a_thread) { InsertBefore(&a_head, a_thread); }

void gmMachine::InsertSleeping(gmThread* a_thread) {
  gmThread* at = m_sleeping.m_listNext;
  while (at != &m_sleeping && at->m_timeStamp <= a_thread->m_timeStamp) at = at->m_listNext;
  InsertBefore(at, a_thread);
}

void gmMachine::ChangeThreadState(gmThread* a_thread, gmThreadState a_state) {
  const gmThreadState old = a_thread->m_state;
  if (old == a_state) return;
  if (old == GM_THREAD_KILLED) return;  // a finished thread stays finished

  const bool wasBlocked = old == GM_THREAD_BLOCKED || old == GM_THREAD_SYS_PENDING;
  const bool staysBlocked = a_state == GM_THREAD_BLOCKED || a_state == GM_THREAD_SYS_PENDING;
  if (old == GM_THREAD_RUNNING) RemoveSignals(a_thread);
  if (wasBlocked && !staysBlocked) RemoveBlocks(a_thread);
  if (!(wasBlocked && staysBlocked)) {
    // The pass may have remembered this thread as the next one to run.
    if (a_thread == m_nextThread) m_nextThread = a_thread->m_listNext;
    Unlink(a_thread);
  }
  a_thread->m_state = a_state;

  switch (a_state) {
    case GM_THREAD_RUNNING:
      ListAppend(m_running, a_thread);
      break;
    case GM_THREAD_SLEEPING:
      InsertSleeping(a_thread);
      break;
    case GM_THREAD_BLOCKED:
    case GM_THREAD_SYS_PENDING:
      if (!wasBlocked) ListAppend(m_blocked, a_thread);
      break;
    case GM_THREAD_EXCEPTION:
      ListAppend(m_exception, a_thread);
      break;
    case GM_THREAD_KILLED: {
      if (s_machineCallback) s_machineCallback(this, GM_MACHINE_THREAD_DESTROY, a_thread);
      gmThread** link = &m_idTable[a_thread->m_id & (kThreadBuckets - 1)];
      while (*link && *link != a_thread) link = &(*link)->m_idNext;
      if (*link) *link = a_thread->m_idNext;
      a_thread->m_idNext = nullptr;
      RemoveBlocks(a_thread);
      RemoveSignals(a_thread);
      FreeFrames(a_thread);
      a_thread->m_top = a_thread->m_base = 0;
      a_thread->m_instruction = nullptr;
      a_thread->m_pendingCall = -1;
      a_thread->m_blockResult.SetNull();
      --m_numThreads;
      // A thread that is executing further up (a nested run) is recycled
      // when that run returns.
      if (!a_thread->m_executing) {
        if (int(m_pool.size()) < kThreadPool)
          m_pool.push_back(a_thread);
        else
          delete a_thread;
      }
      break;
    }
    default:
      break;
  }
}

void gmMachine::EndExceptionThreads() {
  while (m_exception.m_listNext != &m_exception) KillThread(m_exception.m_listNext);
}

bool gmMachine::VisitThreads(bool (*a_fn)(gmThread*, void*), void* a_user) {
  gmThread* heads[] = {&m_running, &m_blocked, &m_sleeping, &m_exception};
  for (gmThread* head : heads) {
    for (gmThread* t = head->m_listNext; t != head;) {
      gmThread* next = t->m_listNext;
      if (!a_fn(t, a_user)) return false;
      t = next;
    }
  }
  return true;
}

int gmMachine::Advance(int a_deltaMs) {
  m_time += a_deltaMs;

  while (m_sleeping.m_listNext != &m_sleeping && m_sleeping.m_listNext->m_timeStamp <= m_time)
    ChangeThreadState(m_sleeping.m_listNext, GM_THREAD_RUNNING);

  for (gmThread* t = m_blocked.m_listNext; t != &m_blocked;) {
    gmThread* next = t->m_listNext;
    if (t->m_state == GM_THREAD_SYS_PENDING) {
      if (t->m_top > 0) t->m_stack[t->m_top - 1] = t->m_blockResult;
      t->m_blockResult.SetNull();
      RemoveSignals(t);
      ChangeThreadState(t, GM_THREAD_RUNNING);
    }
    t = next;
  }

  gmThread* saved = m_nextThread;
  for (gmThread* t = m_running.m_listNext; t != &m_running;) {
    m_nextThread = t->m_listNext;
    bool stopped = t->m_debugFlags && m_isStoppedHook && m_isStoppedHook(t);
    if (!stopped) Execute(t);
    t = m_nextThread;
  }
  m_nextThread = saved;

  CollectGarbage(false);
  return m_numThreads;
}

// -------------------------------------------------------------- signals

gmBlock*& gmMachine::BlockBucket(const gmVariable& a_value) {
  // Keys hash as table keys do.
  return m_blockTable[gmTableObject::Hash(a_value) & (kBlockBuckets - 1)];
}

void gmMachine::RemoveBlocks(gmThread* a_thread) {
  while (gmBlock* b = a_thread->m_blocks) {
    a_thread->m_blocks = b->m_nextInThread;
    gmBlock*& head = BlockBucket(b->m_value);
    if (b->m_prevInBucket)
      b->m_prevInBucket->m_nextInBucket = b->m_nextInBucket;
    else
      head = b->m_nextInBucket;
    if (b->m_nextInBucket) b->m_nextInBucket->m_prevInBucket = b->m_prevInBucket;
    b->~gmBlock();
    GetHeap().Free(b);
  }
}

void gmMachine::RemoveSignals(gmThread* a_thread) {
  while (gmPendingSignal* s = a_thread->m_signals) {
    a_thread->m_signals = s->m_next;
    GetHeap().Free(s);
  }
}

int gmMachine::BlockOnValues(gmThread* a_thread, const gmVariable* a_values, int a_count, bool a_endon) {
  if (!a_endon) {
    // A signal that arrived while the thread was already released.
    gmPendingSignal** link = &a_thread->m_signals;
    for (gmPendingSignal* s = *link; s; link = &s->m_next, s = *link) {
      for (int i = 0; i < a_count; ++i) {
        if (s->m_value.SameKey(a_values[i])) {
          *link = s->m_next;
          GetHeap().Free(s);
          return i;
        }
      }
    }
    RemoveSignals(a_thread);
  }
  for (int i = 0; i < a_count; ++i) {
    if (a_values[i].IsNull()) return GM_BLOCK_NULL;
    for (gmBlock* b = a_thread->m_blocks; b; b = b->m_nextInThread)
      if (b->m_value.SameKey(a_values[i])) return GM_BLOCK_DUPLICATE;
    auto* b = new (GetHeap().Alloc(sizeof(gmBlock))) gmBlock();
    b->m_value = a_values[i];
    b->m_thread = a_thread;
    b->m_endon = a_endon;
    b->m_fired = false;
    b->m_signaller = 0;
    b->m_nextInThread = a_thread->m_blocks;
    a_thread->m_blocks = b;
    // Appended to its bucket, so signals visit waiters in arrival order.
    gmBlock*& head = BlockBucket(a_values[i]);
    b->m_nextInBucket = nullptr;
    b->m_prevInBucket = nullptr;
    if (!head) {
      head = b;
    } else {
      gmBlock* last = head;
      while (last->m_nextInBucket) last = last->m_nextInBucket;
      last->m_nextInBucket = b;
      b->m_prevInBucket = last;
    }
  }
  return GM_BLOCK_WAIT;
}

bool gmMachine::SignalValue(const gmVariable& a_value, int a_threadId, int a_signaller) {
  // The matching records first: releasing and ending threads edits the lists.
  std::vector<gmBlock*> matches;
  for (gmBlock* b = BlockBucket(a_value); b; b = b->m_nextInBucket) {
    if (!b->m_value.SameKey(a_value)) continue;
    if (a_threadId && b->m_thread->m_id != a_threadId) continue;
    matches.push_back(b);
    if (a_threadId) break;
  }
  std::vector<int> ids;
  for (gmBlock* b : matches) ids.push_back(b->m_thread->m_id);
  for (size_t i = 0; i < matches.size(); ++i) {
    gmThread* t = LookupThread(ids[i]);
    if (!t) continue;
    // The record may be gone if an earlier match ended or released its thread.
    gmBlock* b = nullptr;
    for (gmBlock* r = t->m_blocks; r; r = r->m_nextInThread)
      if (r == matches[i]) b = r;
    if (b && b->m_endon) {
      if (t == m_currentThread || t->m_executing)
        t->m_killRequested = true;
      else
        KillThread(t);
    } else if (t->m_state == GM_THREAD_SYS_PENDING) {
      auto* s = static_cast<gmPendingSignal*>(GetHeap().Alloc(sizeof(gmPendingSignal)));
      s->m_value = a_value;
      s->m_signaller = a_signaller;
      s->m_next = nullptr;
      gmPendingSignal** link = &t->m_signals;
      while (*link) link = &(*link)->m_next;
      *link = s;
    } else if (b && t->m_state == GM_THREAD_BLOCKED) {
      b->m_fired = true;
      b->m_signaller = a_signaller;
      t->m_blockResult = b->m_value;
      ChangeThreadState(t, GM_THREAD_SYS_PENDING);
    }
  }
  return !matches.empty();
}

// ---------------------------------------------------------------- states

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

// --------------------------------------------------------- running code

gmFunctionObject* gmMachine::CompileToFunction(const char* a_text, const char* a_fileName, int* a_errors) {
  gmGCDisabler off(GetGC());
  MachineLog log(this);
  velm::bytecode::CompiledUnit unit;
  int errors = velm::compiler::CompileText(a_text, m_debugMode, &log, &unit);
  if (a_errors) *a_errors = errors;
  if (errors) return nullptr;
  uint32_t sourceId = m_debugMode ? AddSource(a_text, a_fileName) : 0;
  gmFunctionObject* root = gmBuildFunctions(this, unit, m_debugMode, sourceId);
  if (!root && a_errors) *a_errors = 1;
  return root;
}

int gmMachine::RunText(const char* a_text, int* a_threadId, bool a_runNow, const gmVariable* a_this,
                       const char* a_fileName) {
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

bool gmMachine::RunLibrary(const uint8_t* a_data, size_t a_size, int* a_threadId) {
  gmGCDisabler off(GetGC());
  velm::bytecode::CompiledUnit unit;
  std::string source;
  gmFunctionObject* root = nullptr;
  if (velm::bytecode::LoadLibrary(a_data, a_size, &unit, &source)) {
    uint32_t sourceId = (m_debugMode && !source.empty()) ? AddSource(source.c_str(), nullptr) : 0;
    root = gmBuildFunctions(this, unit, m_debugMode, sourceId, true);
  }
  if (!root) {
    AddLogEntry("%s", velm::bytecode::kLibraryLoadError);
    return false;
  }
  gmThread* t = NewThread(a_threadId);
  if (PushCall(t, gmVariable::Null(), gmVariable::Object(GM_FUNCTION, root), nullptr, 0)) Execute(t);
  return true;
}

gmThread* gmMachine::RunFunction(gmFunctionObject* a_function, const gmVariable& a_this, int* a_threadId,
                                 gmVariable* a_return) {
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
  m_currentThread = a_thread;
  ++a_thread->m_executing;
  Interpret(a_thread, a_return);
  --a_thread->m_executing;
  m_currentThread = previous;
  if (a_thread->m_state == GM_THREAD_KILLED && !a_thread->m_executing && !a_thread->m_idNext &&
      LookupThread(a_thread->m_id) != a_thread) {
    // Killed while executing: recycle now that its run is over.
    bool pooled = false;
    for (gmThread* p : m_pool) pooled = pooled || p == a_thread;
    if (!pooled) {
      if (int(m_pool.size()) < kThreadPool)
        m_pool.push_back(a_thread);
      else
        delete a_thread;
    }
  }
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

void gmMachine::Print(const char* a_text) {
  if (m_print) m_print(this, a_text);
}

// ---------------------------------------------------------- registration

void gmMachine::AddLibrary(const char* a_libName, const gmFunctionEntry* a_entries, int a_count) {
  gmGCDisabler off(GetGC());
  gmTableObject* target = m_globals;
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
  gmStringObject* s = GetHeap().FindString(a_name, int(std::strlen(a_name)));
  if (!s) return gmVariable::Null();
  return m_globals->Get(gmVariable::String(s));
}
