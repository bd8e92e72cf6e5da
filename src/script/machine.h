// machine.h - gmMachine: the heap with its collector, the type registry, the
// global table, the log, the hooks, and the threads with their scheduler and
// interpreter.
//
//   GetHeap(), GetGC(), GetTypes(), GetGlobals()
//   AllocStringObject(text[, len]), AllocPermanantStringObject(text[, len]),
//   AllocTableObject(), AllocUserObject(user, type)
//   GetMemoryUsage(), CollectGarbage(force), FullCollect()
//   GetNativeMemory()           native bytes user objects hold (gc.h), apart from the usage
//   GetHooks(), GetDebugHooks(), GetArrayHooks()   this machine's hooks (below)
//   AddLogEntry(format, ...)    entries of at most 2045 characters + "\r\n"
//   GetLog(), ClearLog(), Print(text)
//   Reset()                     threads, objects, user types, sources, log and
//                               clock go; built-in types again, collector
//                               settings of a reset machine; the embedder's and
//                               debug hooks stay
//
// Threads and running code (machine_threads.cpp, machine_signals.cpp,
// machine_states.cpp, machine_run.cpp, interpreter.cpp):
//   Advance(ms) -> live threads; RunText / CheckText / RunLibrary / RunFunction
//   NewThread, LookupThread, ChangeThreadState, KillThread, EndExceptionThreads,
//   VisitThreads, PushCall, Execute, LogCallStack
//   SignalValue, BlockOnValues; EnterState, GetStateData, SetStateExitFunction
// Debugging: GetDebugMode / SetDebugMode, AddSource / GetSource
// Registration (machine_registration.cpp): AddLibrary, AddTypeMethods,
//   NewUserType, SetGlobal, GetGlobal
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "script/api.h"  // gmFunctionEntry
#include "script/function_object.h"
#include "script/heap.h"
#include "script/thread.h"
#include "script/types.h"

// Machine events: 0 before a collection cycle, 1 thread exception, 2 thread
// created, 3 thread destroyed. The result matters only for event 1.
enum gmMachineEvent { GM_MACHINE_GC = 0, GM_MACHINE_EXCEPTION = 1, GM_MACHINE_THREAD_CREATE = 2,
                      GM_MACHINE_THREAD_DESTROY = 3 };
using gmMachineCallback = bool (*)(gmMachine* a_machine, int a_event, gmThread* a_thread);
// Debug hooks; true stops the thread where it is.
using gmDebugHook = bool (*)(gmThread* a_thread);
// Where "print" writes its lines (the text has no line end).
using gmPrintCallback = void (*)(gmMachine* a_machine, const char* a_text);
// Marks the embedder's own roots; called during each root scan.
using gmRootScanHook = void (*)(gmMachine* a_machine, gmGarbageCollector* a_gc, void* a_user);

// What the embedder plugs into one machine (GetHooks()). Unset hooks do
// nothing; the hooks stay set across Reset.
struct gmEmbedderHooks {
  gmPrintCallback m_print = nullptr;
  // Machine events (gmMachineEvent).
  gmMachineCallback m_machineCallback = nullptr;
  gmRootScanHook m_rootScan = nullptr;
  void* m_rootScanUser = nullptr;
  // File operations of the "system" library: running a script file
  // ("DoFile"; the new thread's id, 0 when nothing ran) and writing a table
  // as script text ("SaveTableToFile"; its int result). Unset, DoFile fails
  // and SaveTableToFile gives 0.
  int (*m_runScriptFile)(gmMachine* a_machine, const char* a_path) = nullptr;
  int (*m_saveTableToFile)(gmMachine* a_machine, gmTableObject* a_table, const char* a_path) = nullptr;
  // Where a file the "system" library reads is found (a host may look in
  // more than one folder); unset, the path is read as given.
  void (*m_findFileToRead)(std::string& a_path) = nullptr;
};

// The debug session's hooks (GetDebugHooks()), called only in debug mode:
// at each line instruction, after a call into a script function and after a
// return (these two only for threads with debug flags), and before a pass
// runs a thread with debug flags. A debug session sets them while attached.
struct gmDebugHooks {
  gmDebugHook m_line = nullptr;
  gmDebugHook m_call = nullptr;
  gmDebugHook m_return = nullptr;
  gmDebugHook m_isStopped = nullptr;
  // A thread stopped by an interrupt or its time limit (RequestInterrupt,
  // SetRunTimeLimit): true breaks it there, to be resumed at the loop end or
  // call where it stopped, instead of failing it.
  gmDebugHook m_interrupt = nullptr;
  // Whoever set the hooks (the debug session), for the hooks to find it.
  void* m_user = nullptr;
};

// The type whose values "t[] = v" may append to besides tables, and its
// length (GetArrayHooks()). Set by the library that registers the type;
// cleared by Reset, after which the libraries register again.
struct gmArrayHooks {
  int m_type = -1;
  int (*m_length)(gmUserObject* a_array) = nullptr;
};

class gmMachine {
 public:
  gmMachine();
  ~gmMachine();
  gmMachine(const gmMachine&) = delete;
  gmMachine& operator=(const gmMachine&) = delete;

  gmHeap& GetHeap() { return m_heap; }
  gmGarbageCollector& GetGC() { return m_heap.GC(); }
  gmTypeRegistry& GetTypes() { return m_types; }
  const gmTypeRegistry& GetTypes() const { return m_types; }
  gmTableObject* GetGlobals() const { return m_globals; }

  gmStringObject* AllocStringObject(const char* a_text, int a_length = -1) {
    return m_heap.AllocString(a_text, a_length);
  }
  gmStringObject* AllocPermanantStringObject(const char* a_text, int a_length = -1) {
    return m_heap.AllocPersistentString(a_text, a_length);
  }
  gmTableObject* AllocTableObject() { return m_heap.AllocTable(); }
  gmUserObject* AllocUserObject(void* a_user, int a_type) { return m_heap.AllocUser(a_type, a_user); }

  size_t GetMemoryUsage() const { return m_heap.MemoryUsage(); }
  size_t GetNativeMemory() const { return m_heap.GC().GetNativeBytes(); }
  bool CollectGarbage(bool a_force = false) { return m_heap.GC().CollectGarbage(a_force); }
  void FullCollect() { m_heap.GC().FullCollect(); }

  gmEmbedderHooks& GetHooks() { return m_hooks; }
  const gmEmbedderHooks& GetHooks() const { return m_hooks; }
  gmDebugHooks& GetDebugHooks() { return m_debugHooks; }
  const gmDebugHooks& GetDebugHooks() const { return m_debugHooks; }
  gmArrayHooks& GetArrayHooks() { return m_arrayHooks; }
  const gmArrayHooks& GetArrayHooks() const { return m_arrayHooks; }

  void AddLogEntry(const char* a_format, ...) __attribute__((format(printf, 2, 3)));
  void AddLogEntryV(const char* a_format, va_list a_args);
  const std::vector<std::string>& GetLog() const { return m_log; }
  void ClearLog() { m_log.clear(); }

  // ---------------------------------------------------------------- threads
  // Moves the clock, wakes sleepers, resumes signalled threads, runs every
  // runnable thread once and collects one increment. Returns live threads.
  int Advance(int a_deltaMs);
  // Instructions all threads may still run before each further one fails
  // with "instruction budget exhausted". Counted only in builds with
  // GM_INSTRUCTION_BUDGET defined (the fuzzing targets), so that ordinary
  // builds pay nothing for it.
  void SetInstructionBudget(int64_t a_count) { m_instructionBudget = a_count; }
  int64_t GetInstructionBudget() const { return m_instructionBudget; }
  // ------------------------------------------------------------ interrupts
  // Asks the running thread to stop at its next loop end or call, where it
  // fails with GM_ERROR_INTERRUPTED as a run-time error (location and call
  // stack); the other threads go on. One request stops one thread; made with
  // no thread running, it stops the next one that loops or calls. Safe from a
  // signal handler and from another thread.
  void RequestInterrupt() {
    m_interruptRequest.store(1, std::memory_order_relaxed);
    // Sends the next loop end or call to the poll; before the first run the
    // table is set from the request (ResetLoopDispatch).
    if (const void* const* poll = s_loopTables[1]) m_loopDispatch.store(poll, std::memory_order_relaxed);
  }
  // Takes back a request that no thread met (those that ran since ended
  // before a loop end or call): true when there was one.
  bool TakeInterruptRequest() {
    const bool pending = m_interruptRequest.exchange(0, std::memory_order_relaxed) != 0;
    ResetLoopDispatch();
    return pending;
  }
  // A thread that runs longer than this in one go (milliseconds from the
  // start of its outermost Execute; 0 off) fails the same way with
  // "script ran longer than <n> ms".
  void SetRunTimeLimit(int a_ms) {
    m_runTimeLimitMs = a_ms > 0 ? a_ms : 0;
    ResetLoopDispatch();
  }
  int GetRunTimeLimit() const { return m_runTimeLimitMs; }
  // True while some thread runs (Execute): a signal handler may ask.
  bool IsExecuting() const { return __atomic_load_n(&m_currentThread, __ATOMIC_RELAXED) != nullptr; }
  // Loop ends and calls between two looks at the clock under a time limit.
  static constexpr int32_t kPollInterval = 4096;

  // RunText, RunLibrary and RunFunction nest when native code calls them from
  // a running thread (doString, DoFile): each level costs native stack, so
  // past this depth the call fails and the calling thread gets the error.
  static constexpr int kMaxRunNesting = 64;
  int GetRunNesting() const { return m_runNesting; }
  // Compiles and starts a text; returns the number of compile errors.
  int RunText(const char* a_text, int* a_threadId = nullptr, bool a_runNow = true,
              const gmVariable* a_this = nullptr, const char* a_fileName = nullptr);
  // Compiles with the null hooks and keeps nothing; returns the error count.
  int CheckText(const char* a_text);
  // Loads a "gml0" library and runs its root function at once. In debug mode
  // its source block is registered under a_fileName ("unknown" without one).
  bool RunLibrary(const uint8_t* a_data, size_t a_size, int* a_threadId = nullptr,
                  const char* a_fileName = nullptr);
  // A new thread calling a_function with no arguments, run at once. The
  // result of a thread that finishes goes to *a_return.
  gmThread* RunFunction(gmFunctionObject* a_function, const gmVariable& a_this, int* a_threadId = nullptr,
                        gmVariable* a_return = nullptr);
  gmThread* NewThread(int* a_id = nullptr);
  gmThread* LookupThread(int a_id) const;
  void ChangeThreadState(gmThread* a_thread, gmThreadState a_state);
  void KillThread(gmThread* a_thread) { ChangeThreadState(a_thread, GM_THREAD_KILLED); }
  void EndExceptionThreads();
  // Running, blocked, sleeping, exception lists in turn; stops when a_fn returns false.
  bool VisitThreads(bool (*a_fn)(gmThread* a_thread, void* a_user), void* a_user);
  // Pushes this, the function and the arguments and makes the call; runs
  // nothing. False (thread killed, error logged) when the call cannot start.
  bool PushCall(gmThread* a_thread, const gmVariable& a_this, const gmVariable& a_function,
                const gmVariable* a_args, int a_numArgs);
  // Runs a thread until it first stops; its return value (when it finished)
  // goes to *a_return.
  void Execute(gmThread* a_thread, gmVariable* a_return = nullptr);

  bool SignalValue(const gmVariable& a_value, int a_threadId, int a_signaller);
  // Result of BlockOnValues: index of a value already signalled (>= 0), or:
  enum { GM_BLOCK_WAIT = -1, GM_BLOCK_NULL = -2, GM_BLOCK_DUPLICATE = -3 };
  int BlockOnValues(gmThread* a_thread, const gmVariable* a_values, int a_count, bool a_endon);
  // Enters a state: stateSet (on the calling thread, through GM_SYS_STATE) and
  // stateSetOnThread. a_args[0..a_numArgs) follow the function.
  void EnterState(gmThread* a_thread, const gmVariable& a_this, gmFunctionObject* a_function,
                  const gmVariable* a_args, int a_numArgs, int a_group, bool a_onOwnThread);
  // The thread's "gmState" data, or null.
  struct gmStateData* GetStateData(gmThread* a_thread) const;
  void SetStateExitFunction(gmThread* a_thread, gmFunctionObject* a_function);
  int GetStateType() const { return m_stateType; }

  int GetTime() const { return m_time; }
  gmThread* GetCurrentThread() const { return m_currentThread; }
  int GetNumThreads() const { return m_numThreads; }
  // All state back to a new machine's (collector settings of a reset machine).
  void Reset();

  // ------------------------------------------------------ log of an error
  // Writes the location and call stack of a run-time error of a_thread.
  void LogCallStack(gmThread* a_thread);

  // ------------------------------------------------------------ debugging
  bool GetDebugMode() const { return m_debugMode; }
  void SetDebugMode(bool a_on) { m_debugMode = a_on; }
  // Functions compiled from now on keep their debug records (line table,
  // names, source) outside debug mode too, so run-time errors name the file
  // and line; the code run is the same.
  bool GetKeepDebugInfo() const { return m_keepDebugInfo; }
  void SetKeepDebugInfo(bool a_on) { m_keepDebugInfo = a_on; }
  // Registers a source text (debug mode); returns its id (CRC-32 of the text).
  uint32_t AddSource(const char* a_text, const char* a_fileName);
  // Text and file name of a registered source, or false.
  bool GetSource(uint32_t a_id, const char** a_text, const char** a_fileName) const;

  // ----------------------------------------------------------------- print
  // Through the print hook; nothing without one.
  void Print(const char* a_text);

  // ---------------------------------------------------------- registration
  void AddLibrary(const char* a_libName, const gmFunctionEntry* a_entries, int a_count);
  void AddTypeMethods(int a_type, const gmFunctionEntry* a_entries, int a_count);
  int NewUserType(const char* a_name);
  // Sets a global (null removes) without letting the collector run meanwhile.
  void SetGlobal(const char* a_name, const gmVariable& a_value);
  gmVariable GetGlobal(const char* a_name);

  // Ids of this machine's native user types by process-wide slot (api.h's
  // gmTypeSlot): two machines may register their types in different orders.
  // -1 for a slot the machine has not registered; Reset forgets them all.
  int GetSlotTypeId(int a_slot) const {
    return a_slot >= 0 && size_t(a_slot) < m_slotTypeIds.size() ? m_slotTypeIds[size_t(a_slot)] : -1;
  }
  void SetSlotTypeId(int a_slot, int a_type) {
    if (size_t(a_slot) >= m_slotTypeIds.size()) m_slotTypeIds.resize(size_t(a_slot) + 1, -1);
    m_slotTypeIds[size_t(a_slot)] = a_type;
  }
  std::vector<int> m_slotTypeIds;
  // The state of the machine's random generator (api.h's gmRand): a new
  // machine starts at 1; Reset keeps it.
  uint32_t m_randomState = 1;

  // Memory for thread objects and their first stacks: not script memory (the
  // usage scripts see leaves it out), kept apart so that many threads take
  // few page faults.
  gmBlockAllocator& ThreadMemory() { return m_threadMemory; }

  // A growable buffer for building texts (string concatenation) without
  // allocating on every operation.
  char* Scratch(size_t a_size) {
    if (m_scratch.size() < a_size) m_scratch.resize(a_size);
    return m_scratch.data();
  }

 private:
  // The block table: per bucket the first and last record, so appending a
  // waiter does not walk the chain.
  struct BlockBucketEnds {
    gmBlock* m_first = nullptr;
    gmBlock* m_last = nullptr;
  };
  static void ScanRoots(void* a_user, gmGarbageCollector* a_gc);
  void InitRuntime();
  // Threads, states and the core library: the machine's own start and reset.
  void InitThreads();
  void RegisterStateType();
  void DestroyThreads();
  void MarkThreadRoots(gmGarbageCollector* a_gc);
  void InsertSleeping(gmThread* a_thread);
  void DeleteThread(gmThread* a_thread);
  void ListAppend(gmThread& a_head, gmThread* a_thread);
  void RemoveBlocks(gmThread* a_thread);
  // Drops the thread's pending signals; most threads have none, which is
  // told here without a call (thread hand-offs pass through this often).
  void RemoveSignals(gmThread* a_thread) {
    if (a_thread->m_signals) FreeSignals(a_thread);
  }
  void FreeSignals(gmThread* a_thread);
  BlockBucketEnds& BlockBucket(const gmVariable& a_value);
  void GrowBlockTable();
  void GrowIdTable();
  void UnlinkId(gmThread* a_thread);
  gmStackFrame* NewFrame();
  // A script call's frame pushed on a thread; inline in the interpreter,
  // where every script call takes one.
  inline void PushFrame(gmThread* a_thread, const uint32_t* a_returnAddress, const uint32_t* a_returnCode,
                        int a_returnBase, uint32_t a_flags);
  void FreeFrames(gmThread* a_thread);
  // The interpreter proper.
  gmThreadState Interpret(gmThread* a_thread, gmVariable* a_return);
  // Out of line, from the poll: why the running thread must stop (written
  // into a_message), or false to go on.
  bool PollInterrupt(char* a_message, size_t a_size);
  // The loop table for what is pending: polling while a request is made or a
  // time limit is set, the plain handlers otherwise.
  void ResetLoopDispatch() {
    const bool poll = m_runTimeLimitMs > 0 || m_interruptRequest.load(std::memory_order_relaxed);
    m_loopDispatch.store(s_loopTables[poll ? 1 : 0], std::memory_order_relaxed);
  }
  // A run-time error thrown out of the interpreter (gmRunError, bad_alloc):
  // logged with the call stack, then the thread ends as after any error.
  void FailThread(gmThread* a_thread, const char* a_message);
  // Compiles a text into function objects (debug records and a registered
  // source in debug mode): the root function, or null with *a_errors set.
  gmFunctionObject* CompileToFunction(const char* a_text, const char* a_fileName, int* a_errors);
  // Enters one more level of RunText/RunLibrary/RunFunction; false (logged)
  // past kMaxRunNesting.
  bool EnterRun();
  friend class gmRunLevel;

  gmBlockAllocator m_threadMemory;  // before the threads it holds are destroyed
  gmHeap m_heap;
  gmTypeRegistry m_types;
  gmTableObject* m_globals = nullptr;
  gmEmbedderHooks m_hooks;
  gmDebugHooks m_debugHooks;
  gmArrayHooks m_arrayHooks;
  std::vector<std::string> m_log;
  std::vector<char> m_scratch;

  // Threads. The id table and the block table start at these bucket counts
  // and double when they hold more than two entries per bucket, so finding a
  // thread or a value's waiters stays constant time however many threads
  // wait.
  static constexpr int kThreadBuckets = 128;
  static constexpr int kBlockBuckets = 64;
  static constexpr int kThreadPool = 16;
  std::vector<gmThread*> m_idTable;  // chains ordered by id
  gmThread m_running{nullptr}, m_sleeping{nullptr}, m_blocked{nullptr}, m_exception{nullptr};  // list heads
  // Threads in SYS_PENDING (released, waiting for the next Advance), in the
  // order they were released; each also stays in the blocked list.
  gmThread m_released{nullptr};
  uint64_t m_blockedSeq = 0;  // order of entry into the blocked list
  std::vector<gmThread*> m_releasedOrder;  // Advance's scratch
  std::vector<gmThread*> m_pool;
  int m_numThreads = 0;
  int m_nextThreadId = 0;
  int m_time = 0;
  gmThread* m_currentThread = nullptr;  // written atomically (IsExecuting reads it from outside)
  gmThread* m_nextThread = nullptr;
  std::vector<BlockBucketEnds> m_blockTable;
  size_t m_numBlocks = 0;
  gmStackFrame* m_freeFrames = nullptr;
  int m_stateType = GM_USER;
  int m_runNesting = 0;
  int64_t m_instructionBudget = INT64_MAX;
  // The dispatch table of loop ends and calls (see the interpreter); the
  // interpreter's two tables, known once it has run.
  std::atomic<const void* const*> m_loopDispatch{nullptr};
  static const void* const* s_loopTables[2];
  int32_t m_pollCountdown = kPollInterval;  // under a time limit
  std::atomic<int32_t> m_interruptRequest{0};
  int m_runTimeLimitMs = 0;
  int64_t m_runStartNs = 0;  // monotonic clock at the outermost Execute

  bool m_debugMode = false;
  bool m_keepDebugInfo = false;
  struct Source {
    uint32_t m_id;
    std::string m_text;
    std::string m_fileName;
  };
  std::vector<Source> m_sources;
};

// The data of a "gmState" object: a thread that entered a state keeps it in
// its lowest stack slot.
struct gmStateData {
  gmFunctionObject* m_last = nullptr;
  gmFunctionObject* m_current = nullptr;
  gmFunctionObject* m_exit = nullptr;
};
