/*
 * Carries the calls of libraries and engine bindings through to the machine and its heap,
 * collector, type registry and hooks. Most functions are a single forwarded call; the ones with
 * logic of their own register a whole user type, check arguments or draw random numbers. A native
 * type is known by a process-wide slot number, and registration ties that slot to the id one
 * machine gave the type. A failed check writes its message to the machine's log and returns false,
 * leaving the native function to return the exception.
 */
#include "script/api.h"

#include <cstdarg>

#include "script/machine.h"

// ------------------------------------------------------------ registration

void gmAddLibrary(gmMachine* a_machine, const char* a_libName, const gmFunctionEntry* a_entries, int a_count) {
  a_machine->AddLibrary(a_libName, a_entries, a_count);
}

void gmAddTypeMethods(gmMachine* a_machine, int a_type, const gmFunctionEntry* a_entries, int a_count) {
  a_machine->AddTypeMethods(a_type, a_entries, a_count);
}

int gmNewUserType(gmMachine* a_machine, const char* a_name) { return a_machine->NewUserType(a_name); }

bool gmSetTypeCallbacks(gmMachine* a_machine, int a_type, gmGCTraceCallback a_trace, gmGCDestructCallback a_destruct,
                        gmAsStringCallback a_asString) {
  return a_machine->GetTypes().SetCallbacks(a_type, a_trace, a_destruct, a_asString);
}

bool gmSetTypeNativeOperator(gmMachine* a_machine, int a_type, gmOperator a_operator, gmOperatorFunction a_function) {
  return a_machine->GetTypes().SetNativeOperator(a_type, a_operator, a_function);
}

// The machine holds one such pair, so a second call replaces the earlier type instead of adding
// another.
void gmSetArrayType(gmMachine* a_machine, int a_type, int (*a_length)(gmUserObject* a_array)) {
  a_machine->GetArrayHooks().m_type = a_type;
  a_machine->GetArrayHooks().m_length = a_length;
}

// ---------------------------------------------------------------- type ids

namespace {
// Constant-initialised, so slots taken during static initialisation count too.
int g_typeSlots = 0;
}  // namespace

// Numbers count up from 0 in the order types ask for them, independent of any machine: the first
// type gets 0, the next 1.
int gmNewTypeSlot() { return g_typeSlots++; }

int gmSlotTypeId(gmMachine* a_machine, int a_slot) { return a_machine->GetSlotTypeId(a_slot); }

int gmRegisterUserType(gmMachine* a_machine, int a_slot, const gmUserTypeDef& a_def) {
  if (a_def.m_constructor) {
    const gmFunctionEntry constructor = {a_def.m_name, a_def.m_constructor, nullptr};
    a_machine->AddLibrary(nullptr, &constructor, 1);
  }
  const int type = a_machine->NewUserType(a_def.m_name);
  // Until the slot holds the new id, gmTypeId<T> cannot return it, and gmSelf and gmCheckUser
  // would turn away values of this type.
  a_machine->SetSlotTypeId(a_slot, type);
  if (a_def.m_numMethods > 0) a_machine->AddTypeMethods(type, a_def.m_methods, a_def.m_numMethods);
  gmTypeRegistry& types = a_machine->GetTypes();
  for (int i = 0; i < a_def.m_numOperators; ++i)
    types.SetNativeOperator(type, a_def.m_operators[i].m_operator, a_def.m_operators[i].m_function);
  // Runs even when all three callbacks are null, whereas an absent constructor or empty method
  // table is skipped.
  types.SetCallbacks(type, a_def.m_trace, a_def.m_destruct, a_def.m_asString);
  return type;
}

// -------------------------------------------------------- argument checks

namespace {

// The word of a check's message; null for a user type.
const char* ExpectedWord(int a_type) {
  switch (a_type) {
    case GM_INT: return "int";
    case GM_FLOAT: return "float";
    case GM_FLOAT_OR_INT: return "float or int";
    case GM_STRING: return "string";
    case GM_TABLE: return "table";
    case GM_FUNCTION: return "function";
    case GM_VEC2: return "vec2";
    case GM_VEC3: return "vec3";
    default: return nullptr;
  }
}

}  // namespace

// A minimum, not an exact count: with a_count 2, three arguments pass, while one logs "expecting 2
// param(s)".
bool gmCheckNumParams(gmThread* a_thread, int a_count) {
  if (a_thread->GetNumParams() >= a_count) return true;
  a_thread->GetMachine()->AddLogEntry("expecting %d param(s)", a_count);
  return false;
}

bool gmCheckParam(gmThread* a_thread, int a_index, int a_type) {
  const int type = a_thread->ParamType(a_index);
  // An int meets GM_FLOAT_OR_INT but not GM_FLOAT: passing 3 as parameter 0 where GM_FLOAT is
  // wanted logs "expecting param 0 as float".
  if (type == a_type || (a_type == GM_FLOAT_OR_INT && (type == GM_INT || type == GM_FLOAT))) return true;
  gmParamError(a_thread, a_index, a_type);
  return false;
}

// Types without a word are reported by number; one this machine never registered comes from
// gmCheckUser as -1 and reads "user type -1".
void gmParamError(gmThread* a_thread, int a_index, int a_type) {
  if (const char* word = ExpectedWord(a_type))
    a_thread->GetMachine()->AddLogEntry("expecting param %d as %s", a_index, word);
  else
    a_thread->GetMachine()->AddLogEntry("expecting param %d as user type %d", a_index, a_type);
}

// ---------------------------------------------------------------- machine

void gmFindFileToRead(gmMachine* a_machine, std::string& a_path) {
  if (auto find = a_machine->GetHooks().m_findFileToRead) find(a_path);
}

void gmLog(gmMachine* a_machine, const char* a_format, ...) {
  va_list args;
  va_start(args, a_format);
  a_machine->AddLogEntryV(a_format, args);
  va_end(args);
}

void gmSetGlobal(gmMachine* a_machine, const char* a_name, const gmVariable& a_value) {
  a_machine->SetGlobal(a_name, a_value);
}

gmVariable gmGetGlobal(gmMachine* a_machine, const char* a_name) { return a_machine->GetGlobal(a_name); }

gmStringObject* gmNewString(gmMachine* a_machine, const char* a_text, int a_length) {
  return a_machine->AllocStringObject(a_text, a_length);
}

void gmCheckStringLength(gmMachine* a_machine, size_t a_length) { a_machine->GetHeap().CheckStringLength(a_length); }

gmTableObject* gmNewTable(gmMachine* a_machine) { return a_machine->AllocTableObject(); }

gmUserObject* gmNewUser(gmMachine* a_machine, void* a_user, int a_type) {
  return a_machine->AllocUserObject(a_user, a_type);
}

void* gmAllocMemory(gmMachine* a_machine, size_t a_size) { return a_machine->GetHeap().Alloc(a_size); }

void gmFreeMemory(gmMachine* a_machine, void* a_memory) { a_machine->GetHeap().Free(a_memory); }

void gmWriteBarrier(gmMachine* a_machine, const gmVariable* a_values, int a_count) {
  gmGarbageCollector& gc = a_machine->GetGC();
  // Between cycles no marking is under way that a dropped reference could upset, so the barrier
  // ends here. During a cycle each value is shaded while the caller still holds it.
  if (!gc.IsRunning()) return;
  for (int i = 0; i < a_count; ++i) gc.ShadeVariable(a_values[i]);
}

void gmMarkVariables(gmGarbageCollector* a_gc, const gmVariable* a_values, int a_count) {
  for (int i = 0; i < a_count; ++i) a_gc->MarkVariable(a_values[i]);
}

void gmHoldNative(gmMachine* a_machine, const void* a_native, size_t a_bytes) {
  a_machine->GetGC().HoldNative(a_native, a_bytes);
}

void gmReleaseNative(gmMachine* a_machine, const void* a_native) { a_machine->GetGC().ReleaseNative(a_native); }

void gmTraceNative(gmGarbageCollector* a_gc, const void* a_native, size_t a_bytes) {
  a_gc->TraceNative(a_native, a_bytes);
}

size_t gmNativeMemory(gmMachine* a_machine) { return a_machine->GetNativeMemory(); }

int gmRand(gmMachine* a_machine) {
  uint32_t& x = a_machine->m_randomState;
  // Unsigned arithmetic makes the overflow well defined. From x = 1 the new state is 214013 +
  // 2531011 = 2745024.
  x = x * 214013u + 2531011u;  // wraps modulo 2^32
  // Drops the low 16 bits and masks off the top one, leaving 15 bits: 2745024 >> 16 gives 41. The
  // state itself keeps all 32 bits for the next draw.
  return int((x >> 16) & 0x7FFFu);
}

// The seed becomes the whole state, so equal seeds repeat the same sequence; seed 1 gives 41
// first.
void gmSrand(gmMachine* a_machine, uint32_t a_seed) { a_machine->m_randomState = a_seed; }

int gmRunScriptFile(gmMachine* a_machine, const char* a_path) {
  const gmEmbedderHooks& hooks = a_machine->GetHooks();
  return hooks.m_runScriptFile ? hooks.m_runScriptFile(a_machine, a_path) : 0;
}

int gmSaveTableToScriptFile(gmMachine* a_machine, gmTableObject* a_table, const char* a_path) {
  const gmEmbedderHooks& hooks = a_machine->GetHooks();
  return hooks.m_saveTableToFile ? hooks.m_saveTableToFile(a_machine, a_table, a_path) : 0;
}
