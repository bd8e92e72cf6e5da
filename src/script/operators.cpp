/*
 * Implements the script operators of the built-in types and chooses which implementation handles
 * given operands. A native operator receives a row of operand slots and leaves its result in the
 * first one, while the table setters change the table instead. gmRegisterBuiltinOperators enters
 * these functions in the type registry, which has to happen before the gmDo functions can find
 * them. Those look up the type's record, run a native operator if there is one, else hand a script
 * function back to the caller where that is supported, and otherwise log a failure. The text
 * functions at the end turn values into strings for concatenation, comparison and display.
 */
#include "script/operators.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/machine.h"
#include "script/thread.h"

namespace {

inline gmMachine* MachineOf(gmThread* a_thread) { return a_thread->GetMachine(); }
inline bool IsScalar(int32_t a_type) { return a_type == GM_INT || a_type == GM_FLOAT; }
// An operand of the float operators: floats as they are, everything narrower by word 1 as an int.
inline float AsFloat(const gmVariable& a_v) { return a_v.m_type == GM_FLOAT ? a_v.m_float : float(a_v.m_int); }

// ---------------------------------------------------------------- int
// Arithmetic is done on unsigned words so that overflow wraps.
void IntAdd(gmThread*, gmVariable* o) { o[0].SetInt(int32_t(uint32_t(o[0].m_int) + uint32_t(o[1].m_int))); }
void IntSub(gmThread*, gmVariable* o) { o[0].SetInt(int32_t(uint32_t(o[0].m_int) - uint32_t(o[1].m_int))); }
// The unsigned product keeps the low 32 bits, so 65536 * 65536 gives 0.
void IntMul(gmThread*, gmVariable* o) { o[0].SetInt(int32_t(uint32_t(o[0].m_int) * uint32_t(o[1].m_int))); }
// Division by zero gives 0 and INT_MIN / -1 wraps to INT_MIN: neither may trap.
void IntDiv(gmThread*, gmVariable* o) {
  const int32_t a = o[0].m_int, b = o[1].m_int;
  int32_t r;
  if (b == 0) {
    r = 0;
  } else if (b == -1) {
    // Negates on unsigned words: 7 gives -7, and INT_MIN comes back as itself.
    r = int32_t(0u - uint32_t(a));
  } else {
    // Rounds toward zero, so -7 / 2 is -3.
    r = a / b;
  }
  o[0].SetInt(r);
}
// A remainder by -1 is 0 for every number, and answering it without dividing avoids the overflow
// of INT_MIN % -1. Otherwise the sign follows the left operand: -7 % 3 is -1.
void IntMod(gmThread*, gmVariable* o) {
  const int32_t a = o[0].m_int, b = o[1].m_int;
  o[0].SetInt((b == 0 || b == -1) ? 0 : a % b);
}
void IntBitOr(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int | o[1].m_int); }
void IntBitXor(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int ^ o[1].m_int); }
void IntBitAnd(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int & o[1].m_int); }
// Only the low five bits of the count are used, since shifting a 32-bit word by 32 or more is
// undefined in C++. A count of 33 shifts by 1, and -1 shifts by 31.
void IntShiftLeft(gmThread*, gmVariable* o) { o[0].SetInt(int32_t(uint32_t(o[0].m_int) << (o[1].m_int & 31))); }
void IntShiftRight(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int >> (o[1].m_int & 31)); }
void IntBitInv(gmThread*, gmVariable* o) { o[0].SetInt(~o[0].m_int); }
void IntLt(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int < o[1].m_int); }
void IntGt(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int > o[1].m_int); }
void IntLte(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int <= o[1].m_int); }
void IntGte(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int >= o[1].m_int); }
void IntEq(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int == o[1].m_int); }
void IntNeq(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int != o[1].m_int); }
void IntNeg(gmThread*, gmVariable* o) { o[0].SetInt(int32_t(0u - uint32_t(o[0].m_int))); }
// Unary plus leaves the operand as it is, so one function serves ints, floats and both vector
// types.
void Pos(gmThread*, gmVariable*) {}
void IntNot(gmThread*, gmVariable* o) { o[0].SetInt(o[0].m_int == 0); }

// ---------------------------------------------------------------- float
void FloatAdd(gmThread*, gmVariable* o) { o[0].SetFloat(AsFloat(o[0]) + AsFloat(o[1])); }
void FloatSub(gmThread*, gmVariable* o) { o[0].SetFloat(AsFloat(o[0]) - AsFloat(o[1])); }
void FloatMul(gmThread*, gmVariable* o) { o[0].SetFloat(AsFloat(o[0]) * AsFloat(o[1])); }
// Has no zero test, unlike IntDiv: with IEEE floats 1 / 0 gives infinity and 0 / 0 gives NaN.
void FloatDiv(gmThread*, gmVariable* o) { o[0].SetFloat(AsFloat(o[0]) / AsFloat(o[1])); }
// The result takes the sign of the left operand, and a zero divisor gives NaN.
void FloatMod(gmThread*, gmVariable* o) { o[0].SetFloat(std::fmod(AsFloat(o[0]), AsFloat(o[1]))); }
void FloatLt(gmThread*, gmVariable* o) { o[0].SetInt(AsFloat(o[0]) < AsFloat(o[1])); }
void FloatGt(gmThread*, gmVariable* o) { o[0].SetInt(AsFloat(o[0]) > AsFloat(o[1])); }
void FloatLte(gmThread*, gmVariable* o) { o[0].SetInt(AsFloat(o[0]) <= AsFloat(o[1])); }
void FloatGte(gmThread*, gmVariable* o) { o[0].SetInt(AsFloat(o[0]) >= AsFloat(o[1])); }
// An int operand is rounded to float first, so 16777217 equals 16777216.0 here. NaN is not equal
// even to itself.
void FloatEq(gmThread*, gmVariable* o) { o[0].SetInt(AsFloat(o[0]) == AsFloat(o[1])); }
void FloatNeq(gmThread*, gmVariable* o) { o[0].SetInt(AsFloat(o[0]) != AsFloat(o[1])); }
void FloatNeg(gmThread*, gmVariable* o) { o[0].SetFloat(-AsFloat(o[0])); }
void FloatNot(gmThread*, gmVariable* o) { o[0].SetInt(AsFloat(o[0]) == 0.0f); }

// ---------------------------------------------------------------- vectors
// Mixed operands the rules leave open: add/sub give null, eq gives 0 (neq 1),
// a scalar on the left of mul scales the vector as on the right, and every
// other combination gives null. No result reads an undefined component.
void V2Add(gmThread*, gmVariable* o) {
  if (o[0].m_type == GM_VEC2 && o[1].m_type == GM_VEC2) {
    o[0] = gmVariable::Vec2(o[0].m_float + o[1].m_float, o[0].m_y + o[1].m_y);
  } else {
    o[0].SetNull();
  }
}
void V2Sub(gmThread*, gmVariable* o) {
  if (o[0].m_type == GM_VEC2 && o[1].m_type == GM_VEC2) {
    o[0] = gmVariable::Vec2(o[0].m_float - o[1].m_float, o[0].m_y - o[1].m_y);
  } else {
    o[0].SetNull();
  }
}
// Two vectors multiply component by component; this is not a dot product. With a number on either
// side both components are scaled: 2 * v2(1, 3) gives v2(2, 6).
void V2Mul(gmThread*, gmVariable* o) {
  const int32_t ta = o[0].m_type, tb = o[1].m_type;
  if (ta == GM_VEC2 && IsScalar(tb)) {
    const float s = AsFloat(o[1]);
    o[0] = gmVariable::Vec2(o[0].m_float * s, o[0].m_y * s);
  } else if (ta == GM_VEC2 && tb == GM_VEC2) {
    o[0] = gmVariable::Vec2(o[0].m_float * o[1].m_float, o[0].m_y * o[1].m_y);
  } else if (IsScalar(ta) && tb == GM_VEC2) {
    const float s = AsFloat(o[0]);
    o[0] = gmVariable::Vec2(o[1].m_float * s, o[1].m_y * s);
  } else {
    o[0].SetNull();
  }
}
void V2Div(gmThread*, gmVariable* o) {
  const int32_t ta = o[0].m_type, tb = o[1].m_type;
  if (ta == GM_VEC2 && IsScalar(tb)) {
    // Divides once and multiplies by the reciprocal, so the last bit may differ from a direct
    // division. A zero divisor makes r infinite, and a zero component then becomes NaN. A number
    // divided by a vector falls through to null.
    const float r = 1.0f / AsFloat(o[1]);
    o[0] = gmVariable::Vec2(o[0].m_float * r, o[0].m_y * r);
  } else if (ta == GM_VEC2 && tb == GM_VEC2) {
    o[0] = gmVariable::Vec2(o[0].m_float / o[1].m_float, o[0].m_y / o[1].m_y);
  } else {
    o[0].SetNull();
  }
}
// Compares exactly, with no tolerance. V2Neq is its plain negation, so operands of different types
// count as unequal, and so does a vector with a NaN component compared with itself.
bool V2Equal(const gmVariable* o) {
  return o[0].m_type == GM_VEC2 && o[1].m_type == GM_VEC2 && o[0].m_float == o[1].m_float && o[0].m_y == o[1].m_y;
}
void V2Eq(gmThread*, gmVariable* o) { o[0].SetInt(V2Equal(o)); }
void V2Neq(gmThread*, gmVariable* o) { o[0].SetInt(!V2Equal(o)); }
// Needs no type test, because gmDoUnary chooses the operator by this one operand's type.
void V2Neg(gmThread*, gmVariable* o) { o[0] = gmVariable::Vec2(-o[0].m_float, -o[0].m_y); }

void V3Add(gmThread*, gmVariable* o) {
  if (o[0].m_type == GM_VEC3 && o[1].m_type == GM_VEC3) {
    o[0] = gmVariable::Vec3(o[0].m_float + o[1].m_float, o[0].m_y + o[1].m_y, o[0].m_z + o[1].m_z);
  } else {
    o[0].SetNull();
  }
}
void V3Sub(gmThread*, gmVariable* o) {
  if (o[0].m_type == GM_VEC3 && o[1].m_type == GM_VEC3) {
    o[0] = gmVariable::Vec3(o[0].m_float - o[1].m_float, o[0].m_y - o[1].m_y, o[0].m_z - o[1].m_z);
  } else {
    o[0].SetNull();
  }
}
// Follows the same cases as V2Mul, with z as a third component.
void V3Mul(gmThread*, gmVariable* o) {
  const int32_t ta = o[0].m_type, tb = o[1].m_type;
  if (ta == GM_VEC3 && IsScalar(tb)) {
    const float s = AsFloat(o[1]);
    o[0] = gmVariable::Vec3(o[0].m_float * s, o[0].m_y * s, o[0].m_z * s);
  } else if (ta == GM_VEC3 && tb == GM_VEC3) {
    o[0] = gmVariable::Vec3(o[0].m_float * o[1].m_float, o[0].m_y * o[1].m_y, o[0].m_z * o[1].m_z);
  } else if (IsScalar(ta) && tb == GM_VEC3) {
    const float s = AsFloat(o[0]);
    o[0] = gmVariable::Vec3(o[1].m_float * s, o[1].m_y * s, o[1].m_z * s);
  } else {
    o[0].SetNull();
  }
}
void V3Div(gmThread*, gmVariable* o) {
  const int32_t ta = o[0].m_type, tb = o[1].m_type;
  if (ta == GM_VEC3 && IsScalar(tb)) {
    // The reciprocal behaves as in V2Div, for rounding as well as for a zero divisor.
    const float r = 1.0f / AsFloat(o[1]);
    o[0] = gmVariable::Vec3(o[0].m_float * r, o[0].m_y * r, o[0].m_z * r);
  } else if (ta == GM_VEC3 && tb == GM_VEC3) {
    o[0] = gmVariable::Vec3(o[0].m_float / o[1].m_float, o[0].m_y / o[1].m_y, o[0].m_z / o[1].m_z);
  } else {
    o[0].SetNull();
  }
}
bool V3Equal(const gmVariable* o) {
  return o[0].m_type == GM_VEC3 && o[1].m_type == GM_VEC3 && o[0].m_float == o[1].m_float &&
         o[0].m_y == o[1].m_y && o[0].m_z == o[1].m_z;
}
void V3Eq(gmThread*, gmVariable* o) { o[0].SetInt(V3Equal(o)); }
void V3Neq(gmThread*, gmVariable* o) { o[0].SetInt(!V3Equal(o)); }
void V3Neg(gmThread*, gmVariable* o) { o[0] = gmVariable::Vec3(-o[0].m_float, -o[0].m_y, -o[0].m_z); }

// Reads a swizzle of 1 to a_count letters out of x, y, z (any case).
void Swizzle(gmVariable* o, int a_count) {
  // The z entry of a two-component vector is only a filler: the index check below rejects the
  // letter z when a_count is 2.
  const float comps[3] = {o[0].m_float, o[0].m_y, a_count == 3 ? o[0].m_z : 0.0f};
  if (o[1].m_type != GM_STRING) {
    o[0].SetNull();
    return;
  }
  const gmStringObject* name = o[1].GetStringObject();
  const int len = name->GetLength();
  const char* s = name->GetString();
  float r[3];
  // The result may not have more components than the source, so "xyx" on a two-component vector
  // gives null. A null from here makes gmDoGetDot go on to the type's member table, which is how
  // other names on a vector are found.
  if (len < 1 || len > a_count) {
    o[0].SetNull();
    return;
  }
  for (int i = 0; i < len; ++i) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so 'Y' and 'y' both give
    // index 1. Any other character lands outside 0 to 2.
    const int idx = (s[i] | 0x20) - 'x';
    if (idx < 0 || idx >= a_count) {
      o[0].SetNull();
      return;
    }
    r[i] = comps[idx];
  }
  if (len == 1) {
    o[0].SetFloat(r[0]);
  } else if (len == 2) {
    // The letters may come in any order and may repeat: "yx" on v2(1, 2) gives v2(2, 1).
    o[0] = gmVariable::Vec2(r[0], r[1]);
  } else {
    o[0] = gmVariable::Vec3(r[0], r[1], r[2]);
  }
}
void V2GetDot(gmThread*, gmVariable* o) { Swizzle(o, 2); }
void V3GetDot(gmThread*, gmVariable* o) { Swizzle(o, 3); }

// Operands: vector, value, name. Bad input is only logged; the thread goes on.
void VecSetDot(gmThread* a_thread, gmVariable* o, int a_count) {
  const char* name = o[2].m_type == GM_STRING ? o[2].GetStringObject()->GetString() : "";
  float value = 0.0f;
  if (IsScalar(o[1].m_type)) {
    value = AsFloat(o[1]);
  } else {
    // The mistake is only logged; with a valid name the component is still overwritten, with 0.
    MachineOf(a_thread)->AddLogEntry("Setting v2 property '%s' as invalid type", name);
  }
  const size_t len = std::strlen(name);
  // Exactly one letter is accepted, so a swizzle such as "xy" can be read but not assigned.
  const int idx = len == 1 ? (name[0] | 0x20) - 'x' : -1;
  if (idx < 0 || idx >= a_count) {
    if (a_count == 2) {
      MachineOf(a_thread)->AddLogEntry("Setting invalid property '%s'", name);
    } else {
      MachineOf(a_thread)->AddLogEntry("Setting invalid property %s", name);
    }
    return;
  }
  // A vector is held by value in its variable, so the change is made in the operand slot o[0] and
  // nowhere else.
  if (idx == 0) {
    o[0].m_float = value;
  } else if (idx == 1) {
    o[0].m_y = value;
  } else {
    o[0].m_z = value;
  }
}
void V2SetDot(gmThread* t, gmVariable* o) { VecSetDot(t, o, 2); }
void V3SetDot(gmThread* t, gmVariable* o) { VecSetDot(t, o, 3); }

// ---------------------------------------------------------------- string
int CompareTexts(const gmVariable* o) {
  // Both operands are compared as text, whatever their types. The buffers are used only for
  // operands that are not strings, as a string supplies its own characters.
  char ba[GM_CONCAT_BUFFER], bb[GM_CONCAT_BUFFER];
  int la, lb;
  const char* a = gmConcatText(o[0], ba, &la);
  const char* b = gmConcatText(o[1], bb, &lb);
  const int n = la < lb ? la : lb;
  // Compares the common length byte by byte, and the shorter text comes first if that part is
  // equal: "ab" is less than "abc". Numbers get no special order, so 10 against "9" is less,
  // because '1' comes before '9'.
  const int c = std::memcmp(a, b, size_t(n));
  if (c != 0) return c;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}
// Joins the texts of both operands, so "a" + 1 gives "a1". Since gmDoBinary goes by the higher
// type id, either operand may be the one that is not a string.
void StrAdd(gmThread* a_thread, gmVariable* o) {
  char ba[GM_CONCAT_BUFFER], bb[GM_CONCAT_BUFFER];
  int la, lb;
  const char* a = gmConcatText(o[0], ba, &la);
  const char* b = gmConcatText(o[1], bb, &lb);
  gmMachine* m = MachineOf(a_thread);
  // Checked before the sum is taken as an int length.
  m->GetHeap().CheckStringLength(size_t(la) + size_t(lb));
  // No terminating zero is written here, so the length has to travel with the buffer.
  char* buf = m->Scratch(size_t(la) + size_t(lb) + 1);
  std::memcpy(buf, a, size_t(la));
  std::memcpy(buf + la, b, size_t(lb));
  // A string operand brings its hash along: only the other part is hashed.
  const uint32_t ha = o[0].m_type == GM_STRING ? o[0].GetStringObject()->GetHash() : gmStringObject::HashText(a, la);
  const uint32_t hb = o[1].m_type == GM_STRING ? o[1].GetStringObject()->GetHash() : gmStringObject::HashText(b, lb);
  // The joined hash has to equal the hash of the whole text. Otherwise an equal string already
  // interned would not be found, and StrEq, which compares references, would call equal texts
  // different.
  o[0] = gmVariable::String(m->GetHeap().AllocStringHashed(buf, la + lb, gmStringObject::HashJoin(ha, lb, hb)));
}
void StrLt(gmThread*, gmVariable* o) { o[0].SetInt(CompareTexts(o) < 0); }
void StrGt(gmThread*, gmVariable* o) { o[0].SetInt(CompareTexts(o) > 0); }
void StrLte(gmThread*, gmVariable* o) { o[0].SetInt(CompareTexts(o) <= 0); }
void StrGte(gmThread*, gmVariable* o) { o[0].SetInt(CompareTexts(o) >= 0); }
// Interned: two strings are equal exactly when they are the same object.
void StrEq(gmThread*, gmVariable* o) {
  o[0].SetInt(o[0].m_type == GM_STRING && o[1].m_type == GM_STRING ? o[0].m_ref == o[1].m_ref : CompareTexts(o) == 0);
}
// Mixed operands are compared as text, the same way as in StrEq, so 5 and "5" are not unequal.
void StrNeq(gmThread*, gmVariable* o) {
  o[0].SetInt(o[0].m_type == GM_STRING && o[1].m_type == GM_STRING ? o[0].m_ref != o[1].m_ref : CompareTexts(o) != 0);
}
// Serves as the "not" of strings, tables, functions and user types, none of which counts as false.
void False(gmThread*, gmVariable* o) { o[0].SetInt(0); }
void True(gmThread*, gmVariable* o) { o[0].SetInt(1); }

// ---------------------------------------------------------------- identity (null, table, function, user)
void IdentityEq(gmThread*, gmVariable* o) { o[0].SetInt(o[0].SameKey(o[1])); }
void IdentityNeq(gmThread*, gmVariable* o) { o[0].SetInt(!o[0].SameKey(o[1])); }

// ---------------------------------------------------------------- table
void TableGet(gmThread*, gmVariable* o) { o[0] = o[0].GetTableObject()->Get(o[1]); }
// The two setters receive their operands in different orders: here it is table, value, name, but
// for an indexed assignment it is table, key, value.
void TableSetDot(gmThread* t, gmVariable* o) { o[0].GetTableObject()->Set(MachineOf(t), o[2], o[1]); }
void TableSetInd(gmThread* t, gmVariable* o) { o[0].GetTableObject()->Set(MachineOf(t), o[1], o[2]); }

// The reference points into the registry and should not be kept across a call that may register
// types; gmDoGetDot looks the record up again for that reason.
inline const gmTypeRecord& RecordOf(gmThread* a_thread, int a_type) {
  return MachineOf(a_thread)->GetTypes().Get(a_type);
}
inline const char* TypeNameOf(gmThread* a_thread, int a_type) {
  return MachineOf(a_thread)->GetTypes().TypeName(a_type);
}

}  // namespace

// ---------------------------------------------------------------- dispatch

gmOpStatus gmDoBinary(gmThread* a_thread, int a_op, gmVariable* a_operands, gmObject** a_scriptFn) {
  // The operand with the higher type id chooses the operators, on whichever side it stands. An int
  // with a float therefore uses the float functions, which is why those must accept narrower
  // operands.
  const int t = a_operands[0].m_type > a_operands[1].m_type ? a_operands[0].m_type : a_operands[1].m_type;
  const gmTypeRecord& r = RecordOf(a_thread, t);
  if (gmOperatorFunction f = r.m_native[a_op]) {
    f(a_thread, a_operands);
    return GM_OP_OK;
  }
  // The script function is only handed back, with the operands unchanged. On GM_OP_SCRIPT it is up
  // to the caller to call it.
  if (gmObject* fn = r.m_script[a_op]) {
    *a_scriptFn = fn;
    return GM_OP_SCRIPT;
  }
  MachineOf(a_thread)->AddLogEntry("operator %s undefined for type %s and %s", gmOperatorName(a_op),
                                   TypeNameOf(a_thread, a_operands[0].m_type),
                                   TypeNameOf(a_thread, a_operands[1].m_type));
  return GM_OP_FAILED;
}

gmOpStatus gmDoUnary(gmThread* a_thread, int a_op, gmVariable* a_operands, gmObject** a_scriptFn) {
  const gmTypeRecord& r = RecordOf(a_thread, a_operands[0].m_type);
  if (gmOperatorFunction f = r.m_native[a_op]) {
    f(a_thread, a_operands);
    return GM_OP_OK;
  }
  if (gmObject* fn = r.m_script[a_op]) {
    *a_scriptFn = fn;
    return GM_OP_SCRIPT;
  }
  MachineOf(a_thread)->AddLogEntry("unary operator %s undefined for type %s", gmOperatorName(a_op),
                                   TypeNameOf(a_thread, a_operands[0].m_type));
  return GM_OP_FAILED;
}

// Goes by the container's type alone and not by the higher of the two types, because a key may be
// of a type with a higher id than its container.
gmOpStatus gmDoGetInd(gmThread* a_thread, gmVariable* a_operands, gmObject** a_scriptFn) {
  const gmTypeRecord& r = RecordOf(a_thread, a_operands[0].m_type);
  if (gmOperatorFunction f = r.m_native[GM_OP_GETIND]) {
    f(a_thread, a_operands);
    return GM_OP_OK;
  }
  if (gmObject* fn = r.m_script[GM_OP_GETIND]) {
    *a_scriptFn = fn;
    return GM_OP_SCRIPT;
  }
  MachineOf(a_thread)->AddLogEntry("operator %s undefined for type %s and %s", gmOperatorName(GM_OP_GETIND),
                                   TypeNameOf(a_thread, a_operands[0].m_type),
                                   TypeNameOf(a_thread, a_operands[1].m_type));
  return GM_OP_FAILED;
}

// The operands are container, key and value, and only the container's type is looked at. Both
// kinds of operator are tried, native before script, as for reading.
gmOpStatus gmDoSetInd(gmThread* a_thread, gmVariable* a_operands, gmObject** a_scriptFn) {
  const gmTypeRecord& r = RecordOf(a_thread, a_operands[0].m_type);
  if (gmOperatorFunction f = r.m_native[GM_OP_SETIND]) {
    f(a_thread, a_operands);
    return GM_OP_OK;
  }
  if (gmObject* fn = r.m_script[GM_OP_SETIND]) {
    *a_scriptFn = fn;
    return GM_OP_SCRIPT;
  }
  MachineOf(a_thread)->AddLogEntry("setind failed.");
  return GM_OP_FAILED;
}

// Reads a named member in two steps: first the native operator, then, if that gave null, the
// member table of the type. A name missing from a script table is thus still looked up among the
// members of the table type. Script operators are not consulted.
gmOpStatus gmDoGetDot(gmThread* a_thread, gmVariable* a_operands, bool a_thisForm) {
  const int t = a_operands[0].m_type;
  if (t == GM_NULL) {
    MachineOf(a_thread)->AddLogEntry(a_thisForm ? "getthis failed. this is null" : "getdot failed.");
    return GM_OP_FAILED;
  }
  // The operator overwrites the first operand with its result, so the fallback below has to use
  // the type saved in t. It also needs the name in the second slot to be still there.
  if (gmOperatorFunction f = RecordOf(a_thread, t).m_native[GM_OP_GETDOT]) {
    f(a_thread, a_operands);
    if (a_operands[0].m_type != GM_NULL) return GM_OP_OK;
  }
  // Looked up again: the native operator may have registered types.
  a_operands[0] = RecordOf(a_thread, t).m_members->Get(a_operands[1]);
  // A name found in neither place is not an error; the result is whatever the member lookup
  // returned.
  return GM_OP_OK;
}

// Has no fallback to a script operator or to the type's members: a type without a native setter,
// null included, is logged and fails.
gmOpStatus gmDoSetDot(gmThread* a_thread, gmVariable* a_operands, bool a_thisForm) {
  const gmTypeRecord& r = RecordOf(a_thread, a_operands[0].m_type);
  if (gmOperatorFunction f = r.m_native[GM_OP_SETDOT]) {
    f(a_thread, a_operands);
    return GM_OP_OK;
  }
  MachineOf(a_thread)->AddLogEntry(a_thisForm ? "setthis failed." : "setdot failed.");
  return GM_OP_FAILED;
}

gmOpStatus gmApplyBool(gmThread* a_thread, gmVariable* a_value, gmObject** a_scriptFn) {
  // Only types above the machine's own "gmState" (id 8) may define truth.
  if (a_value->m_type <= GM_USER) return GM_OP_OK;
  const gmTypeRecord& r = RecordOf(a_thread, a_value->m_type);
  if (gmOperatorFunction f = r.m_native[GM_OP_BOOL]) {
    f(a_thread, a_value);
    return GM_OP_OK;
  }
  if (gmObject* fn = r.m_script[GM_OP_BOOL]) {
    *a_scriptFn = fn;
    return GM_OP_SCRIPT;
  }
  // A type that defines no truth operator keeps its value unchanged, and the caller judges the
  // value itself.
  return GM_OP_OK;
}

// ---------------------------------------------------------------- texts

namespace {

// What "%d" writes, with its terminating zero; returns the length. Formatting
// through printf was a quarter of the time of building strings.
int FormatInt(int32_t a_value, char* a_out) {
  char digits[12];
  int d = 0;
  // The magnitude is taken as unsigned, because INT_MIN has no positive int: it becomes
  // 2147483648.
  uint32_t u = a_value < 0 ? 0u - uint32_t(a_value) : uint32_t(a_value);
  // Digits come out lowest first, so 305 is stored as 5, 0, 3 and copied backwards below. Testing
  // at the end lets 0 still write one digit. The longest result, for INT_MIN, is 11 characters
  // plus the terminating zero.
  do {
    digits[d++] = char('0' + u % 10u);
    u /= 10u;
  } while (u);
  int n = 0;
  if (a_value < 0) a_out[n++] = '-';
  while (d) a_out[n++] = digits[--d];
  a_out[n] = 0;
  return n;
}

}  // namespace

// Gives the text a value has in concatenation and comparison. A string returns its own characters
// without a copy, so the pointer lasts no longer than that string object; other types write to
// a_buffer, which must hold GM_CONCAT_BUFFER bytes. Use the returned pointer, not the buffer.
const char* gmConcatText(const gmVariable& a_value, char* a_buffer, int* a_length) {
  int n;
  switch (a_value.m_type) {
    case GM_STRING: {
      const gmStringObject* s = a_value.GetStringObject();
      *a_length = s->GetLength();
      return s->GetString();
    }
    case GM_INT:
      n = FormatInt(a_value.m_int, a_buffer);
      break;
    case GM_FLOAT:
      // Six decimals are written, so 1.5 becomes "1.500000". snprintf returns the length the full
      // text would have had, even if it was cut, which is why n is limited below.
      n = std::snprintf(a_buffer, GM_CONCAT_BUFFER, "%f", double(a_value.m_float));
      break;
    case GM_VEC2:
      n = std::snprintf(a_buffer, GM_CONCAT_BUFFER, "v2(%f, %f)", double(a_value.m_float), double(a_value.m_y));
      break;
    case GM_VEC3:
      n = std::snprintf(a_buffer, GM_CONCAT_BUFFER, "v3(%f, %f, %f)", double(a_value.m_float),
                        double(a_value.m_y), double(a_value.m_z));
      break;
    default:
      // Null, tables, functions and user objects all end up here. Five bytes take in the
      // terminating zero, which the length leaves out.
      std::memcpy(a_buffer, "null", 5);
      n = 4;
      break;
  }
  // The largest form (three floats near 3.4e38 printed with %f) is about 150 bytes.
  if (n >= GM_CONCAT_BUFFER) n = GM_CONCAT_BUFFER - 1;
  *a_length = n;
  return a_buffer;
}

// Makes a text for people to read. It differs from gmConcatText in using the short float form,
// "1.5" and not "1.500000", and in naming objects by type and reference. A string comes back as
// its own text, neither copied nor cut to a_size, so the caller must use the returned pointer.
const char* gmDisplayText(gmMachine* a_machine, const gmVariable& a_value, char* a_buffer, int a_size) {
  if (a_size <= 0) return "";
  const size_t size = size_t(a_size);
  switch (a_value.m_type) {
    case GM_NULL:
      std::snprintf(a_buffer, size, "null");
      return a_buffer;
    case GM_INT:
      std::snprintf(a_buffer, size, "%d", a_value.m_int);
      return a_buffer;
    case GM_FLOAT:
      std::snprintf(a_buffer, size, "%g", double(a_value.m_float));
      return a_buffer;
    case GM_VEC2:
      std::snprintf(a_buffer, size, "v2(%f, %f)", double(a_value.m_float), double(a_value.m_y));
      return a_buffer;
    case GM_VEC3:
      std::snprintf(a_buffer, size, "v3(%f, %f, %f)", double(a_value.m_float), double(a_value.m_y),
                    double(a_value.m_z));
      return a_buffer;
    case GM_STRING:
      return a_value.GetStringObject()->GetString();
    default:
      break;
  }
  const gmTypeRegistry& types = a_machine->GetTypes();
  if (a_value.m_type >= GM_USER && types.IsValid(a_value.m_type)) {
    if (gmAsStringCallback f = types.Get(a_value.m_type).m_asString) {
      // The buffer is made an empty text first, in case the callback writes nothing. The last byte
      // is set to zero afterwards, in case it fills the buffer without ending the text.
      a_buffer[0] = 0;
      f(a_value.GetUserObject(), a_buffer, a_size);
      a_buffer[a_size - 1] = 0;
      return a_buffer;
    }
  }
  // Reached by tables, functions and user types without a text callback. The reference is printed
  // in hexadecimal, so 255 shows as 0xff.
  std::snprintf(a_buffer, size, "%s:0x%x", types.TypeName(a_value.m_type), a_value.m_ref);
  return a_buffer;
}

const char* gmDisplayTextWithType(gmMachine* a_machine, const gmVariable& a_value, char* a_buffer, int a_size) {
  if (a_size <= 0) return "";
  int n = std::snprintf(a_buffer, size_t(a_size), "%s: ", a_machine->GetTypes().TypeName(a_value.m_type));
  if (n < 0) n = 0;
  // n is the length the prefix needed, not what was written. With a_size 8 and a type name of six
  // letters n is 8, the buffer already holds the cut prefix, and no room is left for the value.
  if (n >= a_size - 1) return a_buffer;
  const char* text = gmDisplayText(a_machine, a_value, a_buffer + n, a_size - n);
  // Most values were written straight after the prefix. A string came back as a pointer to its own
  // text, so it is copied in here and cut to the space left.
  if (text != a_buffer + n) std::snprintf(a_buffer + n, size_t(a_size - n), "%s", text);
  return a_buffer;
}

// ---------------------------------------------------------------- registration

void gmRegisterBuiltinOperators(gmTypeRegistry& a_types) {
  // A pair not entered here has no built-in behaviour, and the dispatch functions log it as
  // undefined unless a script operator exists. The vectors, for instance, get no ordering and no
  // "not".
  auto set = [&a_types](int type, int op, gmOperatorFunction f) { a_types.SetNativeOperator(type, op, f); };

  set(GM_NULL, GM_OP_EQ, IdentityEq);
  set(GM_NULL, GM_OP_NEQ, IdentityNeq);
  set(GM_NULL, GM_OP_NOT, True);

  set(GM_INT, GM_OP_ADD, IntAdd);
  set(GM_INT, GM_OP_SUB, IntSub);
  set(GM_INT, GM_OP_MUL, IntMul);
  set(GM_INT, GM_OP_DIV, IntDiv);
  set(GM_INT, GM_OP_MOD, IntMod);
  set(GM_INT, GM_OP_BIT_OR, IntBitOr);
  set(GM_INT, GM_OP_BIT_XOR, IntBitXor);
  set(GM_INT, GM_OP_BIT_AND, IntBitAnd);
  set(GM_INT, GM_OP_BIT_SHIFTLEFT, IntShiftLeft);
  set(GM_INT, GM_OP_BIT_SHIFTRIGHT, IntShiftRight);
  set(GM_INT, GM_OP_BIT_INV, IntBitInv);
  set(GM_INT, GM_OP_LT, IntLt);
  set(GM_INT, GM_OP_GT, IntGt);
  set(GM_INT, GM_OP_LTE, IntLte);
  set(GM_INT, GM_OP_GTE, IntGte);
  set(GM_INT, GM_OP_EQ, IntEq);
  set(GM_INT, GM_OP_NEQ, IntNeq);
  set(GM_INT, GM_OP_NEG, IntNeg);
  set(GM_INT, GM_OP_POS, Pos);
  set(GM_INT, GM_OP_NOT, IntNot);

  set(GM_FLOAT, GM_OP_ADD, FloatAdd);
  set(GM_FLOAT, GM_OP_SUB, FloatSub);
  set(GM_FLOAT, GM_OP_MUL, FloatMul);
  set(GM_FLOAT, GM_OP_DIV, FloatDiv);
  set(GM_FLOAT, GM_OP_MOD, FloatMod);
  set(GM_FLOAT, GM_OP_LT, FloatLt);
  set(GM_FLOAT, GM_OP_GT, FloatGt);
  set(GM_FLOAT, GM_OP_LTE, FloatLte);
  set(GM_FLOAT, GM_OP_GTE, FloatGte);
  set(GM_FLOAT, GM_OP_EQ, FloatEq);
  set(GM_FLOAT, GM_OP_NEQ, FloatNeq);
  set(GM_FLOAT, GM_OP_NEG, FloatNeg);
  set(GM_FLOAT, GM_OP_POS, Pos);
  set(GM_FLOAT, GM_OP_NOT, FloatNot);

  set(GM_VEC2, GM_OP_GETDOT, V2GetDot);
  set(GM_VEC2, GM_OP_SETDOT, V2SetDot);
  set(GM_VEC2, GM_OP_ADD, V2Add);
  set(GM_VEC2, GM_OP_SUB, V2Sub);
  set(GM_VEC2, GM_OP_MUL, V2Mul);
  set(GM_VEC2, GM_OP_DIV, V2Div);
  set(GM_VEC2, GM_OP_EQ, V2Eq);
  set(GM_VEC2, GM_OP_NEQ, V2Neq);
  set(GM_VEC2, GM_OP_NEG, V2Neg);
  set(GM_VEC2, GM_OP_POS, Pos);

  set(GM_VEC3, GM_OP_GETDOT, V3GetDot);
  set(GM_VEC3, GM_OP_SETDOT, V3SetDot);
  set(GM_VEC3, GM_OP_ADD, V3Add);
  set(GM_VEC3, GM_OP_SUB, V3Sub);
  set(GM_VEC3, GM_OP_MUL, V3Mul);
  set(GM_VEC3, GM_OP_DIV, V3Div);
  set(GM_VEC3, GM_OP_EQ, V3Eq);
  set(GM_VEC3, GM_OP_NEQ, V3Neq);
  set(GM_VEC3, GM_OP_NEG, V3Neg);
  set(GM_VEC3, GM_OP_POS, Pos);

  set(GM_STRING, GM_OP_ADD, StrAdd);
  set(GM_STRING, GM_OP_LT, StrLt);
  set(GM_STRING, GM_OP_GT, StrGt);
  set(GM_STRING, GM_OP_LTE, StrLte);
  set(GM_STRING, GM_OP_GTE, StrGte);
  set(GM_STRING, GM_OP_EQ, StrEq);
  set(GM_STRING, GM_OP_NEQ, StrNeq);
  set(GM_STRING, GM_OP_NOT, False);

  set(GM_TABLE, GM_OP_GETDOT, TableGet);
  set(GM_TABLE, GM_OP_SETDOT, TableSetDot);
  set(GM_TABLE, GM_OP_GETIND, TableGet);
  set(GM_TABLE, GM_OP_SETIND, TableSetInd);
  set(GM_TABLE, GM_OP_EQ, IdentityEq);
  set(GM_TABLE, GM_OP_NEQ, IdentityNeq);
  set(GM_TABLE, GM_OP_NOT, False);

  gmRegisterUserTypeOperators(a_types, GM_FUNCTION);
}

// Gives a type equality by identity and a "not" that is 0 for every object. As dispatch tries
// native operators first, a script operator for one of these three is not reached while the native
// one is in place.
void gmRegisterUserTypeOperators(gmTypeRegistry& a_types, int a_type) {
  a_types.SetNativeOperator(a_type, GM_OP_EQ, IdentityEq);
  a_types.SetNativeOperator(a_type, GM_OP_NEQ, IdentityNeq);
  a_types.SetNativeOperator(a_type, GM_OP_NOT, False);
}

// StrAdd is in the unnamed namespace, so code elsewhere can get its address only through this
// function or the registry.
gmOperatorFunction gmBuiltinStringAdd() { return StrAdd; }
