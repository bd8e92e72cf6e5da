#pragma once
// The binding toolkit: how engine functions and types meet scripts. It adds
// to the runtime's api.h (the argument family gmCheck*/gmOpt*, numbers,
// registration, gmMethod/gmSelf) what every engine type shares: a script user
// object holds one reference to its engine object, the collector's destruct
// releases it, and each machine keeps its own id of each type.
//
// A native function: check the count, check each required parameter in order
// (the first failure logs its message and returns GM_EXCEPTION), read optional
// parameters only when passed, do the work, push at most one result, return GM_OK.
//
// An engine type is one table and its methods:
//   int Draw(gmThread* t, Foo* foo) { ... }   // `this` checked by gmMethod<>
//   const gmFunctionEntry kFooMethods[] = {{"Draw", gmMethod<Foo, Draw>, nullptr}};
//   const EngineType kFooType = {"Foo", NewFoo, kFooMethods, gmCountOf(kFooMethods)};
//   void RegisterFooType(gmMachine* m) { RegisterEngineType<Foo>(m, kFooType); }
//
// Native memory: an engine class that keeps native or GL memory alive says
// how much with `size_t NativeBytes() const` (what it alone holds, parts
// shared with other objects left out). Its script type then tells the
// collector: pushing a user object holds the object's bytes, the destruct
// releases them, and each trace measures them again (api.h's
// gmHoldNative/gmReleaseNative/gmTraceNative). Nothing else is needed.
#include <type_traits>
#include <utility>

#include "core/handle.h"
#include "script/api.h"

namespace velm {

// ------------------------------------------------------------ engine types

// A script type made from an engine class.
struct EngineType {
    const char* m_name;
    gmCFunction m_constructor;  // the global of the type's name; null: none (objects come from elsewhere)
    const gmFunctionEntry* m_methods;
    int m_numMethods;
    const gmOperatorEntry* m_operators = nullptr;  // member syntax for data, as "getdot"/"setdot"
    int m_numOperators = 0;
};

// True for an engine class with `size_t NativeBytes() const`.
template <class T, class = void>
struct HasNativeBytes : std::false_type {};
template <class T>
struct HasNativeBytes<T, std::void_t<decltype(std::declval<const T&>().NativeBytes())>> : std::true_type {};

// The trace callback of every engine type: engine objects hold no script values.
bool CommonTrace(gmMachine* machine, gmUserObject* object, gmGarbageCollector* gc, int workLeft, int& workDone);

// The same for a type with native memory: its size now goes to the collector.
template <class T>
bool NativeTrace(gmMachine*, gmUserObject* object, gmGarbageCollector* gc, int, int& workDone) {
    workDone = 1;
    if (const T* p = static_cast<const T*>(object->m_user)) gmTraceNative(gc, p, p->NativeBytes());
    return true;
}

// The destruct callback of an engine type: the user object's reference goes;
// the last one destroys the engine object.
template <class T>
void ReleaseUserObject(gmMachine* machine, gmUserObject* object) {
    if (T* p = static_cast<T*>(object->m_user)) {
        object->m_user = nullptr;
        if constexpr (HasNativeBytes<T>::value) gmReleaseNative(machine, p);
        p->Release();
    }
}

// Registers T's script type on a machine in the one order (constructor
// global, new type id, methods, operators, then the common trace and T's
// release as callbacks, no as-string) and keeps the id for this machine. A
// type with native memory traces with NativeTrace<T> instead.
template <class T>
int RegisterEngineType(gmMachine* machine, const EngineType& type) {
    gmGCTraceCallback trace = CommonTrace;
    if constexpr (HasNativeBytes<T>::value) trace = NativeTrace<T>;
    const gmUserTypeDef def = {type.m_name,      type.m_constructor,  type.m_methods,
                               type.m_numMethods, type.m_operators,    type.m_numOperators,
                               trace,             ReleaseUserObject<T>, nullptr};
    return gmRegisterUserType<T>(machine, def);
}

// ------------------------------------------------- readers and writers

inline void PushV3(gmThread* t, float x, float y, float z) { t->PushV3(x, y, z); }
// Pushes a new user object holding `object`; counts are the caller's business.
inline void PushUserObject(gmThread* t, int type, void* object) { t->PushNewUser(object, type); }

// Hands an engine object to a script: one more reference, then a user object
// of T's type on the thread's machine. A machine that has not registered T
// gets null (and an object that nobody else holds goes).
template <class T>
void PushEngineObject(gmThread* t, T* object) {
    const int type = gmTypeId<T>(t->GetMachine());
    object->AddRef();
    if (type < GM_USER) {
        object->Release();
        t->PushNull();
        return;
    }
    PushUserObject(t, type, object);
    if constexpr (HasNativeBytes<T>::value) gmHoldNative(t->GetMachine(), object, object->NativeBytes());
}

}  // namespace velm
