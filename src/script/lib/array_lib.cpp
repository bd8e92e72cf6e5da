#include "script/lib/array_lib.h"

#include <cstdint>
#include <cstring>

#include "script/api.h"

namespace {

// The array's native data: the element block and its count, both from the
// machine's block allocator so that they count as script memory.
struct gmArray {
  gmVariable* m_elements;
  int m_count;
};

// Larger arrays fail instead of taking the process down on a failed allocation.
constexpr int kMaxElements = 1 << 24;

bool CheckSize(gmThread* a_thread, int a_size) {
  if (a_size <= kMaxElements) return true;
  gmLog(a_thread->GetMachine(), "array size %d is larger than the limit of %d elements", a_size, kMaxElements);
  return false;
}

void SetNulls(gmVariable* a_v, int a_n) {
  for (int i = 0; i < a_n; ++i) a_v[i].SetNull();
}

// The collector works from a snapshot of what was reachable when its cycle
// began: a reference an array lets go of (overwritten or dropped) is shaded,
// as the table and the interpreter do, since a thread may still hold it.
void ShadeDropped(gmThread* a_thread, const gmVariable* a_v, int a_n) {
  gmWriteBarrier(a_thread->GetMachine(), a_v, a_n);
}

gmVariable* AllocElements(gmMachine* a_machine, int a_count) {
  if (a_count <= 0) return nullptr;
  gmVariable* e = static_cast<gmVariable*>(gmAllocMemory(a_machine, sizeof(gmVariable) * size_t(a_count)));
  SetNulls(e, a_count);
  return e;
}

int Array_new(gmThread* a_thread) {
  int size;
  if (!gmOptInt(a_thread, 0, &size, 0)) return GM_EXCEPTION;
  if (size < 0) size = 0;
  if (!CheckSize(a_thread, size)) return GM_EXCEPTION;
  gmMachine* machine = a_thread->GetMachine();
  gmArray* array = static_cast<gmArray*>(gmAllocMemory(machine, sizeof(gmArray)));
  array->m_elements = AllocElements(machine, size);
  array->m_count = size;
  gmPushNewUser(a_thread, array);
  return GM_OK;
}

int Array_Size(gmThread* a_thread, gmArray* a_array) {
  a_thread->PushInt(a_array->m_count);
  return GM_OK;
}

int Array_Resize(gmThread* a_thread, gmArray* a_array) {
  int n;
  if (!gmOptInt(a_thread, 0, &n, 0)) return GM_EXCEPTION;
  if (n < 0) n = 0;
  if (!CheckSize(a_thread, n)) return GM_EXCEPTION;
  if (n == a_array->m_count) return GM_OK;
  gmMachine* machine = a_thread->GetMachine();
  gmVariable* e = AllocElements(machine, n);
  const int keep = n < a_array->m_count ? n : a_array->m_count;
  ShadeDropped(a_thread, a_array->m_elements + keep, a_array->m_count - keep);
  if (keep > 0) std::memcpy(static_cast<void*>(e), a_array->m_elements, sizeof(gmVariable) * size_t(keep));
  gmFreeMemory(machine, a_array->m_elements);
  a_array->m_elements = e;
  a_array->m_count = n;
  return GM_OK;
}

// Shift and Move check their parameters before `this`.
int Array_Shift(gmThread* a_thread) {
  int places;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &places)) return GM_EXCEPTION;
  gmArray* array = gmSelf<gmArray>(a_thread);
  if (!array) return GM_EXCEPTION;
  const int64_t n = places;
  const int count = array->m_count;
  gmVariable* e = array->m_elements;
  if (n == 0 || count == 0) return GM_OK;
  if ((n < 0 ? -n : n) >= count) {
    ShadeDropped(a_thread, e, count);
    SetNulls(e, count);
    return GM_OK;
  }
  const int by = int(n < 0 ? -n : n);
  if (n > 0) {
    ShadeDropped(a_thread, e + count - by, by);
    std::memmove(static_cast<void*>(e + by), e, sizeof(gmVariable) * size_t(count - by));
    SetNulls(e, by);
  } else {
    ShadeDropped(a_thread, e, by);
    std::memmove(static_cast<void*>(e), e + by, sizeof(gmVariable) * size_t(count - by));
    SetNulls(e + count - by, by);
  }
  return GM_OK;
}

int Array_Move(gmThread* a_thread) {
  int to, from, n;
  if (!gmCheckNumParams(a_thread, 3) || !gmCheckInt(a_thread, 0, &to) || !gmCheckInt(a_thread, 1, &from) ||
      !gmCheckInt(a_thread, 2, &n)) {
    return GM_EXCEPTION;
  }
  gmArray* array = gmSelf<gmArray>(a_thread);
  if (!array) return GM_EXCEPTION;
  // 64 bits: clipping sums of two ints must not overflow.
  int64_t dst = to, src = from, count = n;
  const int64_t size = array->m_count;
  // A negative index moves both ranges up by the same amount.
  if (dst < 0) {
    src -= dst;
    count += dst;
    dst = 0;
  }
  if (src < 0) {
    dst -= src;
    count += src;
    src = 0;
  }
  if (dst >= size || src >= size) return GM_OK;
  if (count > size - dst) count = size - dst;
  if (count > size - src) count = size - src;
  if (count <= 0) return GM_OK;
  ShadeDropped(a_thread, array->m_elements + dst, int(count));
  std::memmove(static_cast<void*>(array->m_elements + dst), array->m_elements + src, sizeof(gmVariable) * size_t(count));
  return GM_OK;
}

// a[i]: null outside the array or for an index that is not an int.
void Array_GetInd(gmThread* a_thread, gmVariable* a_operands) {
  gmArray* array = gmUserValue<gmArray>(a_thread, a_operands[0]);
  const gmVariable& index = a_operands[1];
  if (!array || index.m_type != GM_INT || index.m_int < 0 || index.m_int >= array->m_count) {
    a_operands[0].SetNull();
    return;
  }
  a_operands[0] = array->m_elements[index.m_int];
}

// a[i] = v: arrays never grow by assignment; other indices are ignored.
void Array_SetInd(gmThread* a_thread, gmVariable* a_operands) {
  gmArray* array = gmUserValue<gmArray>(a_thread, a_operands[0]);
  const gmVariable& index = a_operands[1];
  if (!array || index.m_type != GM_INT || index.m_int < 0 || index.m_int >= array->m_count) return;
  ShadeDropped(a_thread, array->m_elements + index.m_int, 1);
  array->m_elements[index.m_int] = a_operands[2];
}

bool Array_Trace(gmMachine*, gmUserObject* a_object, gmGarbageCollector* a_gc, int, int& a_workDone) {
  const gmArray* array = static_cast<const gmArray*>(a_object->m_user);
  gmMarkVariables(a_gc, array->m_elements, array->m_count);
  a_workDone += array->m_count + 1;
  return true;
}

void Array_Destruct(gmMachine* a_machine, gmUserObject* a_object) {
  gmArray* array = static_cast<gmArray*>(a_object->m_user);
  if (!array) return;
  gmFreeMemory(a_machine, array->m_elements);
  gmFreeMemory(a_machine, array);
  a_object->m_user = nullptr;
}

int Array_Length(gmUserObject* a_object) {
  const gmArray* array = static_cast<const gmArray*>(a_object->m_user);
  return array ? array->m_count : 0;
}

const gmFunctionEntry kMethods[] = {
    {"Size", gmMethod<gmArray, Array_Size>, nullptr},
    {"Resize", gmMethod<gmArray, Array_Resize>, nullptr},
    {"Shift", Array_Shift, nullptr},
    {"Move", Array_Move, nullptr},
};

// The index operators never grow the array.
const gmOperatorEntry kOperators[] = {
    {GM_OP_GETIND, Array_GetInd},
    {GM_OP_SETIND, Array_SetInd},
};

const gmUserTypeDef kArrayType = {
    "array", Array_new, kMethods, gmCountOf(kMethods), kOperators, gmCountOf(kOperators),
    Array_Trace, Array_Destruct, nullptr,
};

}  // namespace

void gmRegisterArrayLibrary(gmMachine* a_machine) {
  const int type = gmRegisterUserType<gmArray>(a_machine, kArrayType);
  // "a[] = v" reads the element count (and then falls outside the array).
  gmSetArrayType(a_machine, type, Array_Length);
}
