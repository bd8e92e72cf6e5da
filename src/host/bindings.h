#pragma once
// How engine functions and types meet scripts: argument checks with their
// fixed messages, the shared parameter readers and result writers, and the
// life cycle of engine objects held by script user objects.
//
// A native function: check the count, check each required parameter in order
// (the first failure logs its message and returns GM_EXCEPTION), read optional
// parameters only when passed, do the work, push at most one result, return GM_OK.
#include "core/handle.h"
#include "script/lib/core_lib.h"
#include "script/machine.h"

namespace velm {

// "expecting %d param(s)"
inline bool CheckNumParams(gmThread* t, int n) { return gmCheckNumParams(t, n); }
// "expecting param %d as int|float|string|table|function|vec2|vec3"
inline bool CheckParam(gmThread* t, int index, int type) { return gmCheckParamType(t, index, type); }
// "expecting param %d as float or int"
inline bool CheckFloatOrIntParam(gmThread* t, int index) { return gmCheckFloatOrIntParam(t, index); }
// "expecting param %d as user type %d"
bool CheckUserParam(gmThread* t, int index, int type);

// A float or int parameter as float (call CheckFloatOrIntParam first).
float FloatOrIntParam(gmThread* t, int index);

// Truncates toward zero for engine use (pixels, counts, sizes); NaN and
// values outside the int range give 0.
inline int TruncToInt(float v) { return (v > -2147483648.0f && v < 2147483648.0f) ? static_cast<int>(v) : 0; }

// Parameter 0 as a v2: no parameters gives (0, 0) and true; another type
// gives (0, 0) and false.
bool ReadV2Param(gmThread* t, float out[2]);
bool ReadV3Param(gmThread* t, float out[3]);
// Parameter `index` when passed (a float only), else the default.
bool ReadOptionalFloatParam(gmThread* t, int index, float* out, float def);

inline void PushV3(gmThread* t, float x, float y, float z) { t->PushV3(x, y, z); }
// Pushes a new user object holding `object`; counts are the caller's business.
inline void PushUserObject(gmThread* t, int type, void* object) { t->PushNewUser(object, type); }

// The trace callback of every engine type: engine objects hold no script values.
bool CommonTrace(gmMachine* machine, gmUserObject* object, gmGarbageCollector* gc, int workLeft, int& workDone);

// The destruct callback of an engine type: the user object's reference goes;
// the last one destroys the engine object.
template <class T>
void ReleaseUserObject(gmMachine*, gmUserObject* object) {
    if (T* p = static_cast<T*>(object->m_user)) {
        object->m_user = nullptr;
        p->Release();
    }
}

// Registers the type's callbacks the way every engine type does.
template <class T>
void SetEngineTypeCallbacks(gmMachine* machine, int type) {
    machine->GetTypes().SetCallbacks(type, CommonTrace, ReleaseUserObject<T>, nullptr);
}

// Hands an engine object to a script: one more reference, then a user object.
template <class T>
void PushEngineObject(gmThread* t, int type, T* object) {
    object->AddRef();
    PushUserObject(t, type, object);
}

// `this` of a method as the engine object of `type`, or null when `this` is
// a value of another type (the method then fails without a message).
template <class T>
T* ThisObject(gmThread* t, int type) {
    const gmVariable* self = t->GetThis();
    if (self->m_type != type) return nullptr;
    return static_cast<T*>(self->GetUserObject()->m_user);
}

// Parameter `index` as the engine object of `type` (check it first).
template <class T>
T* UserParam(gmThread* t, int index) {
    return static_cast<T*>(t->Param(index).GetUserObject()->m_user);
}

}  // namespace velm
