#include "script/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

gmMachine::gmMachine() : m_heap(this), m_types(this) {
  // The interpreter hands out its dispatch tables once (a call without a
  // thread), so that running a thread never has to look whether it did.
  static std::once_flag tablesKnown;
  std::call_once(tablesKnown, [this] { Interpret(nullptr, nullptr); });
  ResetLoopDispatch();
  m_heap.GC().SetRootScanner(&gmMachine::ScanRoots, this);
  InitRuntime();
  InitThreads();
  // Test runs put the collector under torture (gc.h) through the environment.
  const char* torture = std::getenv("GM_GC_TORTURE");
  if (torture && std::strcmp(torture, "1") == 0) m_heap.GC().SetTorture(true);
}

gmMachine::~gmMachine() {
  DestroyThreads();
  // Destruct callbacks of user objects still read the type registry.
  m_heap.DestroyAll();
  m_types.Clear();
}

void gmMachine::InitRuntime() {
  gmGCDisabler off(m_heap.GC());
  m_types.RegisterBuiltins();
  m_globals = m_heap.AllocTable();
}

void gmMachine::Reset() {
  DestroyThreads();
  m_heap.DestroyAll();
  m_types.Clear();
  m_globals = nullptr;
  m_log.clear();
  m_heap.GC().ResetSettings(gmGarbageCollector::kResetWork, gmGarbageCollector::kResetDestructs);
  m_sources.clear();
  // The array type and the native types are registered again with the libraries.
  m_arrayHooks = gmArrayHooks();
  m_slotTypeIds.clear();
  m_time = 0;
  m_nextThreadId = 0;
  InitRuntime();
  InitThreads();
  // Destroying every object left the collector idle: torture runs a cycle always.
  if (m_heap.GC().GetTorture()) m_heap.GC().SetTorture(true);
}

void gmMachine::ScanRoots(void* a_user, gmGarbageCollector* a_gc) {
  gmMachine* m = static_cast<gmMachine*>(a_user);
  if (m->m_hooks.m_machineCallback) m->m_hooks.m_machineCallback(m, GM_MACHINE_GC, nullptr);
  m->MarkThreadRoots(a_gc);
  if (m->m_hooks.m_rootScan) m->m_hooks.m_rootScan(m, a_gc, m->m_hooks.m_rootScanUser);
  if (m->m_globals) a_gc->MarkObject(m->m_globals);
  m->m_types.MarkRoots(a_gc);
}

void gmMachine::AddLogEntryV(const char* a_format, va_list a_args) {
  char buffer[2048];
  int n = std::vsnprintf(buffer, 2046, a_format, a_args);  // at most 2045 characters
  if (n < 0) n = 0;
  if (n > 2045) n = 2045;
  std::string entry(buffer, size_t(n));
  entry += "\r\n";
  m_log.push_back(std::move(entry));
}

void gmMachine::AddLogEntry(const char* a_format, ...) {
  va_list args;
  va_start(args, a_format);
  AddLogEntryV(a_format, args);
  va_end(args);
}

void gmMachine::Print(const char* a_text) {
  if (m_hooks.m_print) m_hooks.m_print(this, a_text);
}
