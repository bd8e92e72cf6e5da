// api.h - what a library or an engine binding needs of the runtime, and none
// of its heap, collector or scheduler. The embedder (the host, the gm tool)
// makes machines with machine.h; everything that only adds functions and
// types to a machine includes this header alone.
//
// A native function receives the executing gmThread (thread.h): its
// parameters (GetNumParams, Param, ParamType, ParamInt, ...), `this`
// (GetThis) and its result (Push*) are the thread's inline accessors.
//
//   registration  gmAddLibrary, gmAddTypeMethods, gmNewUserType,
//                 gmSetTypeCallbacks, gmSetTypeNativeOperator; a whole user
//                 type from a gmUserTypeDef: gmRegisterUserType<T>
//   type ids      per machine: gmTypeId<T>(machine); values of T's type:
//                 gmSelf<T>, gmUserValue<T>, gmPushNewUser<T>, gmMethod<T, F>
//   arguments     gmCheckNumParams, then one family: gmCheckInt/Float/Number/
//                 String/Table/Function/V2/V3/User<T> (required, with the fixed
//                 message) and gmOptInt/Float/Number/String/V2/V3 (a default)
//   numbers       gmIsNumber, gmToFloat, gmFloatToIntSaturating, gmFloatToIntOrZero
//   machine       gmLog, gmSetGlobal, gmGetGlobal, gmNewString, gmNewTable,
//                 gmNewUser, gmAllocMemory, gmFreeMemory, gmWriteBarrier,
//                 gmMarkVariables, gmRand, gmSrand, gmDisplayText,
//                 gmFindFileToRead
//   native memory gmHoldNative, gmReleaseNative, gmTraceNative, gmNativeMemory
#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "script/function_object.h"  // gmCFunction
#include "script/string_object.h"
#include "script/table_object.h"
#include "script/thread.h"
#include "script/types.h"  // operators and type callbacks
#include "script/user_object.h"
#include "script/value.h"

// One row of a registration table: script name, native function, user word
// (stored in the function object; null for every function of the engine).
struct gmFunctionEntry {
  const char* m_name;
  gmCFunction m_function;
  void* m_userData;
};

// One native operator of a user type.
struct gmOperatorEntry {
  gmOperator m_operator;
  gmOperatorFunction m_function;
};

// ------------------------------------------------------------ registration

// Functions into a new global table a_libName, or as globals when it is null.
void gmAddLibrary(gmMachine* a_machine, const char* a_libName, const gmFunctionEntry* a_entries, int a_count);
// Functions into the member table of a type: value.Name(...) calls them with this = value.
void gmAddTypeMethods(gmMachine* a_machine, int a_type, const gmFunctionEntry* a_entries, int a_count);
// The next user type id of the machine.
int gmNewUserType(gmMachine* a_machine, const char* a_name);
bool gmSetTypeCallbacks(gmMachine* a_machine, int a_type, gmGCTraceCallback a_trace, gmGCDestructCallback a_destruct,
                        gmAsStringCallback a_asString);
bool gmSetTypeNativeOperator(gmMachine* a_machine, int a_type, gmOperator a_operator, gmOperatorFunction a_function);
// The type whose values "t[] = v" may append to besides tables, and its length.
void gmSetArrayType(gmMachine* a_machine, int a_type, int (*a_length)(gmUserObject* a_array));

// The number of rows of a table.
template <class T, int N>
constexpr int gmCountOf(const T (&)[N]) {
  return N;
}
template <int N>
void gmAddLibrary(gmMachine* a_machine, const char* a_libName, const gmFunctionEntry (&a_entries)[N]) {
  gmAddLibrary(a_machine, a_libName, a_entries, N);
}
template <int N>
void gmAddTypeMethods(gmMachine* a_machine, int a_type, const gmFunctionEntry (&a_entries)[N]) {
  gmAddTypeMethods(a_machine, a_type, a_entries, N);
}

// ---------------------------------------------------------------- type ids
//
// A user type's id depends on the order in which a machine registers its
// types, so each machine keeps its own: a native type T gets one process-wide
// slot number, and every machine maps slots to its ids. Reset forgets them
// (the types are registered again).

// A new slot number; gmTypeSlot<T> is T's, taken during static
// initialisation (a plain variable: methods read it on every call), so no
// other static initialiser may rely on it.
int gmNewTypeSlot();
template <class T>
inline const int gmTypeSlot = gmNewTypeSlot();
// This machine's id of the type in a slot; -1 (no value has it) when the
// machine has not registered it.
int gmSlotTypeId(gmMachine* a_machine, int a_slot);

template <class T>
int gmTypeId(gmMachine* a_machine) {
  return gmSlotTypeId(a_machine, gmTypeSlot<T>);
}

// The native pointer of a value of T's type on the thread's machine, else null.
template <class T>
T* gmUserValue(gmThread* a_thread, const gmVariable& a_value) {
  if (a_value.m_type != gmTypeId<T>(a_thread->GetMachine())) return nullptr;
  return static_cast<T*>(a_value.GetUserObject()->m_user);
}
// `this` of a method as a T, or null when it is any other value (a method
// value called on another value): the method then fails without a message.
template <class T>
T* gmSelf(gmThread* a_thread) {
  return gmUserValue<T>(a_thread, *a_thread->GetThis());
}
// A method with `this` of T's type: gmMethod<T, F> in a method table runs
// F(thread, self) and fails without a message when `this` is anything else.
template <class T, int (*F)(gmThread*, T*)>
int gmMethod(gmThread* a_thread) {
  T* self = gmSelf<T>(a_thread);
  return self ? F(a_thread, self) : GM_EXCEPTION;
}
// Pushes a new user object of T's type (registered on the thread's machine) holding a_object.
template <class T>
void gmPushNewUser(gmThread* a_thread, T* a_object) {
  a_thread->PushNewUser(a_object, gmTypeId<T>(a_thread->GetMachine()));
}

// A user type as one table. Registration follows one order, which fixes what
// scripts see: the constructor (when there is one) as a global function of
// the type's name, then the new type id (kept in the machine's slot), its
// methods, its native operators, and its callbacks.
struct gmUserTypeDef {
  const char* m_name;
  gmCFunction m_constructor;  // null: values come from elsewhere
  const gmFunctionEntry* m_methods;
  int m_numMethods;
  const gmOperatorEntry* m_operators;
  int m_numOperators;
  gmGCTraceCallback m_trace;
  gmGCDestructCallback m_destruct;
  gmAsStringCallback m_asString;
};
int gmRegisterUserType(gmMachine* a_machine, int a_slot, const gmUserTypeDef& a_def);
template <class T>
int gmRegisterUserType(gmMachine* a_machine, const gmUserTypeDef& a_def) {
  return gmRegisterUserType(a_machine, gmTypeSlot<T>, a_def);
}

// -------------------------------------------------------- argument checks
//
// One family reads every argument. Indices are 0-based; a parameter beyond
// those passed reads as null, so its check fails with its message.
//
//   gmCheckX(thread, index, &out)         required: reads parameter index into
//       out, or writes "expecting param %d as <word>" to the machine's log and
//       gives false (the function then returns GM_EXCEPTION)
//   gmOptX(thread, index, &out, default)  optional: not passed gives the
//       default; passed, it must be an X, else false without a message (an
//       argument form the function does not take). After the count check it
//       also reads a required parameter whose misfit has no message.
//
// X is Int, Float (a float only), Number (a float, or an int converted to
// float), String, Table, Function, V2, V3 and User<T> (a value of T's type on
// the thread's machine, "expecting param %d as user type %d"). The count comes
// first: gmCheckNumParams.

// "expecting %d param(s)" unless at least a_count parameters were passed.
bool gmCheckNumParams(gmThread* a_thread, int a_count);
// The expectation "float or int" (an int is taken as float) where checks take a type.
constexpr int GM_FLOAT_OR_INT = -2;
// Parameter a_index has type a_type, else "expecting param %d as <word>":
// int, float, float or int (GM_FLOAT_OR_INT), string, table, function, vec2,
// vec3, or "user type %d" for any other id. For checks that read nothing.
bool gmCheckParam(gmThread* a_thread, int a_index, int a_type);
// The message of a failed check alone, for a function that reports a
// parameter under another index.
void gmParamError(gmThread* a_thread, int a_index, int a_type);

namespace gmArgs {
// Reads a_v into *a_out when it has the wanted type; the family is built from these.
inline bool Read(const gmVariable& a_v, int* a_out) {
  if (a_v.m_type != GM_INT) return false;
  *a_out = a_v.m_int;
  return true;
}
inline bool Read(const gmVariable& a_v, float* a_out) {
  if (a_v.m_type != GM_FLOAT) return false;
  *a_out = a_v.m_float;
  return true;
}
struct Number {
  float* m_out;
};
inline bool Read(const gmVariable& a_v, Number a_out) {
  if (a_v.m_type == GM_FLOAT) *a_out.m_out = a_v.m_float;
  else if (a_v.m_type == GM_INT) *a_out.m_out = float(a_v.m_int);
  else return false;
  return true;
}
inline bool Read(const gmVariable& a_v, const char** a_out) {
  if (a_v.m_type != GM_STRING) return false;
  *a_out = a_v.GetStringObject()->GetString();
  return true;
}
inline bool Read(const gmVariable& a_v, gmStringObject** a_out) {
  if (a_v.m_type != GM_STRING) return false;
  *a_out = a_v.GetStringObject();
  return true;
}
inline bool Read(const gmVariable& a_v, gmTableObject** a_out) {
  if (a_v.m_type != GM_TABLE) return false;
  *a_out = a_v.GetTableObject();
  return true;
}
inline bool Read(const gmVariable& a_v, gmFunctionObject** a_out) {
  if (a_v.m_type != GM_FUNCTION) return false;
  *a_out = a_v.GetFunctionObject();
  return true;
}
// Any struct with float x, y (and z).
template <class V>
struct V2 {
  V* m_out;
};
template <class V>
struct V3 {
  V* m_out;
};
template <class V>
bool Read(const gmVariable& a_v, V2<V> a_out) {
  if (a_v.m_type != GM_VEC2) return false;
  a_out.m_out->x = a_v.m_float;
  a_out.m_out->y = a_v.m_y;
  return true;
}
template <class V>
bool Read(const gmVariable& a_v, V3<V> a_out) {
  if (a_v.m_type != GM_VEC3) return false;
  a_out.m_out->x = a_v.m_float;
  a_out.m_out->y = a_v.m_y;
  a_out.m_out->z = a_v.m_z;
  return true;
}
// Required: read, or the message for a_type and false.
template <class Out>
bool Check(gmThread* a_thread, int a_index, Out a_out, int a_type) {
  if (Read(a_thread->Param(a_index), a_out)) return true;
  gmParamError(a_thread, a_index, a_type);
  return false;
}
// Optional: the default when not passed, else read quietly.
template <class Out, class Value>
bool Opt(gmThread* a_thread, int a_index, Out a_out, Value* a_target, const Value& a_default) {
  if (a_index >= a_thread->GetNumParams()) {
    *a_target = a_default;
    return true;
  }
  return Read(a_thread->Param(a_index), a_out);
}
}  // namespace gmArgs

inline bool gmCheckInt(gmThread* a_thread, int a_index, int* a_out) {
  return gmArgs::Check(a_thread, a_index, a_out, GM_INT);
}
inline bool gmCheckFloat(gmThread* a_thread, int a_index, float* a_out) {
  return gmArgs::Check(a_thread, a_index, a_out, GM_FLOAT);
}
inline bool gmCheckNumber(gmThread* a_thread, int a_index, float* a_out) {
  return gmArgs::Check(a_thread, a_index, gmArgs::Number{a_out}, GM_FLOAT_OR_INT);
}
inline bool gmCheckString(gmThread* a_thread, int a_index, const char** a_out) {
  return gmArgs::Check(a_thread, a_index, a_out, GM_STRING);
}
inline bool gmCheckString(gmThread* a_thread, int a_index, gmStringObject** a_out) {
  return gmArgs::Check(a_thread, a_index, a_out, GM_STRING);
}
inline bool gmCheckTable(gmThread* a_thread, int a_index, gmTableObject** a_out) {
  return gmArgs::Check(a_thread, a_index, a_out, GM_TABLE);
}
inline bool gmCheckFunction(gmThread* a_thread, int a_index, gmFunctionObject** a_out) {
  return gmArgs::Check(a_thread, a_index, a_out, GM_FUNCTION);
}
template <class V>
bool gmCheckV2(gmThread* a_thread, int a_index, V* a_out) {
  return gmArgs::Check(a_thread, a_index, gmArgs::V2<V>{a_out}, GM_VEC2);
}
template <class V>
bool gmCheckV3(gmThread* a_thread, int a_index, V* a_out) {
  return gmArgs::Check(a_thread, a_index, gmArgs::V3<V>{a_out}, GM_VEC3);
}
template <class T>
bool gmCheckUser(gmThread* a_thread, int a_index, T** a_out) {
  const int type = gmTypeId<T>(a_thread->GetMachine());
  const gmVariable& v = a_thread->Param(a_index);
  if (v.m_type == type && type >= GM_USER) {
    *a_out = static_cast<T*>(v.GetUserObject()->m_user);
    return true;
  }
  gmParamError(a_thread, a_index, type);
  return false;
}

inline bool gmOptInt(gmThread* a_thread, int a_index, int* a_out, int a_default) {
  return gmArgs::Opt(a_thread, a_index, a_out, a_out, a_default);
}
inline bool gmOptFloat(gmThread* a_thread, int a_index, float* a_out, float a_default) {
  return gmArgs::Opt(a_thread, a_index, a_out, a_out, a_default);
}
inline bool gmOptNumber(gmThread* a_thread, int a_index, float* a_out, float a_default) {
  return gmArgs::Opt(a_thread, a_index, gmArgs::Number{a_out}, a_out, a_default);
}
inline bool gmOptString(gmThread* a_thread, int a_index, const char** a_out, const char* a_default) {
  return gmArgs::Opt(a_thread, a_index, a_out, a_out, a_default);
}
inline bool gmOptString(gmThread* a_thread, int a_index, gmStringObject** a_out, gmStringObject* a_default) {
  return gmArgs::Opt(a_thread, a_index, a_out, a_out, a_default);
}
template <class V>
bool gmOptV2(gmThread* a_thread, int a_index, V* a_out, const V& a_default) {
  return gmArgs::Opt(a_thread, a_index, gmArgs::V2<V>{a_out}, a_out, a_default);
}
template <class V>
bool gmOptV3(gmThread* a_thread, int a_index, V* a_out, const V& a_default) {
  return gmArgs::Opt(a_thread, a_index, gmArgs::V3<V>{a_out}, a_out, a_default);
}

// ----------------------------------------------------------------- numbers

inline bool gmIsNumber(const gmVariable& a_v) { return a_v.m_type == GM_INT || a_v.m_type == GM_FLOAT; }
// A number as float (check it first).
inline float gmToFloat(const gmVariable& a_v) { return a_v.m_type == GM_INT ? float(a_v.m_int) : a_v.m_float; }

// Float to int, truncated toward zero. The libraries' results saturate:
// beyond the int range gives INT_MIN or INT_MAX, NaN gives 0.
inline int gmFloatToIntSaturating(double a_f) {
  if (std::isnan(a_f)) return 0;
  if (a_f >= 2147483647.0) return INT_MAX;
  if (a_f <= -2147483648.0) return INT_MIN;
  return int(a_f);
}
// The engine's sizes, positions and counts: beyond the int range, and NaN, give 0.
inline int gmFloatToIntOrZero(float a_f) {
  return (a_f > -2147483648.0f && a_f < 2147483648.0f) ? int(a_f) : 0;
}

// ---------------------------------------------------------------- machine

// A log entry (at most 2045 characters); run-time errors report it.
void gmLog(gmMachine* a_machine, const char* a_format, ...) __attribute__((format(printf, 2, 3)));
void gmSetGlobal(gmMachine* a_machine, const char* a_name, const gmVariable& a_value);
gmVariable gmGetGlobal(gmMachine* a_machine, const char* a_name);

// New collected objects: the collector frees them unless they are pushed or
// stored where it looks. An allocation that cannot be made fails the running
// thread ("out of memory", "string too long").
gmStringObject* gmNewString(gmMachine* a_machine, const char* a_text, int a_length = -1);
// A text built natively must be checked before its size is taken as an int
// length: past the machine's longest string, the thread fails ("string too long").
void gmCheckStringLength(gmMachine* a_machine, size_t a_length);
gmTableObject* gmNewTable(gmMachine* a_machine);
gmUserObject* gmNewUser(gmMachine* a_machine, void* a_user, int a_type);

// Memory of a native object's variable parts, counted as the machine's.
void* gmAllocMemory(gmMachine* a_machine, size_t a_size);
void gmFreeMemory(gmMachine* a_machine, void* a_memory);
// A native object that holds script values and drops or overwrites some of
// them calls this first: a running collection cycle may still need them.
void gmWriteBarrier(gmMachine* a_machine, const gmVariable* a_values, int a_count);
// For a type's trace callback: marks the values a native object holds.
void gmMarkVariables(gmGarbageCollector* a_gc, const gmVariable* a_values, int a_count);

// Native or GL memory that user objects keep alive, which the memory usage
// does not see; it paces the collector on its own (gc.h). A type whose
// objects hold such memory reports it per native object, so one native
// object counts once per machine however many user objects hold it:
//   gmHoldNative     with each new user object that holds a_native
//   gmReleaseNative  in the type's destruct callback, for each of them; the
//                    last one gives back exactly what is counted
//   gmTraceNative    in the type's trace callback: the size now, so a
//                    native object that grew or shrank counts as it is
// Natives a machine never held, or released already, are ignored; a reset
// forgets them all.
void gmHoldNative(gmMachine* a_machine, const void* a_native, size_t a_bytes);
void gmReleaseNative(gmMachine* a_machine, const void* a_native);
void gmTraceNative(gmGarbageCollector* a_gc, const void* a_native, size_t a_bytes);
// The machine's total in bytes: not part of the memory usage scripts read.
size_t gmNativeMemory(gmMachine* a_machine);

// The machine's random generator (every random draw of the engine): the next
// value, 0..GM_RAND_MAX, of x = x * 214013 + 2531011 mod 2^32, value
// (x >> 16) & 0x7FFF. A new machine starts at x = 1; Reset keeps x.
constexpr int GM_RAND_MAX = 32767;
int gmRand(gmMachine* a_machine);
// Where the machine's host finds a file a library reads (unchanged when the
// host sets no lookup).
void gmFindFileToRead(gmMachine* a_machine, std::string& a_path);
void gmSrand(gmMachine* a_machine, uint32_t a_seed);

// The embedder's file operations ("DoFile", "SaveTableToFile"): the new
// thread's id, or the table writer's result; 0 when the embedder set none.
int gmRunScriptFile(gmMachine* a_machine, const char* a_path);
int gmSaveTableToScriptFile(gmMachine* a_machine, gmTableObject* a_table, const char* a_path);

// What print and the console show of a value (declared with the operators).
const char* gmDisplayText(gmMachine* a_machine, const gmVariable& a_value, char* a_buffer, int a_size);
