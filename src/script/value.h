// value.h - the script value gmVariable.
//
// A value is 16 bytes: a signed 32-bit type id and three 32-bit payload words.
//   null 0, int 1 (word 1), float 2 (word 1), v2 3 (x, y), v3 4 (x, y, z),
//   string 5, table 6, function 7, user types 8 and up (word 1 = reference).
// A reference is a 32-bit offset into the object range (address_range.h);
// GetObject() decodes it with one add. Ids above GM_VEC3 are references.
// Words a type does not use are left as they are (the setters may clear
// them) and must never be read. Copies and the setters move two 8-byte
// halves (SetLow, CopyHalves), so what the interpreter writes it can read
// back at once (see SetLow).
//
//   gmVariable::Null(), Int(i), Float(f), Vec2(x, y), Vec3(x, y, z), Object(type, obj)
//   v.IsNull(), IsReference(), GetObject(), GetStringObject(), GetTableObject(), ...
//   v.SameKey(w)   identity as tables and eq see it: (type id, word 1)
//   v.SetNull(), SetInt(i), SetFloat(f), SetVec2(x, y), SetLow(type, word1)
#pragma once

#include <cstdint>
#include <cstring>

#include "script/address_range.h"

class gmObject;
class gmStringObject;
class gmTableObject;
class gmUserObject;
class gmFunctionObject;
class gmMachine;
class gmThread;
class gmGarbageCollector;

enum gmType : int32_t {
  GM_NULL = 0,
  GM_INT = 1,
  GM_FLOAT = 2,
  GM_VEC2 = 3,
  GM_VEC3 = 4,
  GM_STRING = 5,
  GM_TABLE = 6,
  GM_FUNCTION = 7,
  GM_USER = 8,  // first user type id
};

// Values above this id refer to collected objects.
constexpr int32_t GM_LAST_VALUE_TYPE = GM_VEC3;

struct gmVariable {
  gmVariable() = default;
  gmVariable(const gmVariable& o) { CopyHalves(this, &o); }
  gmVariable& operator=(const gmVariable& o) {
    CopyHalves(this, &o);
    return *this;
  }

  int32_t m_type;
  union {
    int32_t m_int;
    float m_float;  // also x of a vector
    uint32_t m_ref;
    uint32_t m_bits;  // word 1 as raw bits
  };
  float m_y;
  float m_z;

  // Built with SetLow so that the type id and word 1 leave as one 8-byte
  // store (see SetLow).
  static gmVariable Null() {
    gmVariable v;
    v.SetNull();
    return v;
  }
  static gmVariable Int(int32_t i) {
    gmVariable v;
    v.SetInt(i);
    return v;
  }
  static gmVariable Float(float f) {
    gmVariable v;
    v.SetFloat(f);
    return v;
  }
  static gmVariable Vec2(float x, float y) {
    gmVariable v;
    v.SetVec2(x, y);
    return v;
  }
  static gmVariable Vec3(float x, float y, float z) {
    gmVariable v;
    v.SetLow(GM_VEC3, Bits(x));
    v.SetHigh(y, z);
    return v;
  }
  static gmVariable Object(int32_t type, const gmObject* obj) {
    gmVariable v;
    v.SetLow(type, gmRangeEncode(obj));
    return v;
  }
  static gmVariable String(const gmStringObject* s);
  static gmVariable Table(const gmTableObject* t);
  static gmVariable User(const gmUserObject* u);

  // The setters write the type id and word 1 as one 8-byte store, and the
  // interpreter copies values as two 8-byte halves (CopyHalves): a load can
  // take its data from one earlier store still in flight, but a load that
  // spans two of them waits until both reach the cache.
  void SetLow(int32_t type, uint32_t word1) {
    const uint64_t low = uint64_t(uint32_t(type)) | (uint64_t(word1) << 32);
    std::memcpy(static_cast<void*>(this), &low, sizeof low);
  }
  void SetNull() { SetLow(GM_NULL, 0); }
  void SetInt(int32_t i) { SetLow(GM_INT, uint32_t(i)); }
  void SetHigh(float y, float z) {
    const uint64_t high = uint64_t(Bits(y)) | (uint64_t(Bits(z)) << 32);
    std::memcpy(reinterpret_cast<char*>(this) + 8, &high, sizeof high);
  }
  void SetFloat(float f) { SetLow(GM_FLOAT, Bits(f)); }
  void SetVec2(float x, float y) {
    SetLow(GM_VEC2, Bits(x));
    SetHigh(y, 0.0f);
  }
  static uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  }
  static void CopyHalves(gmVariable* dst, const gmVariable* src) {
    uint64_t low, high;
    std::memcpy(&low, src, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(src) + 8, 8);
#if defined(__GNUC__)
    // Keeps the halves in general registers: merged into one 16-byte move
    // they would defeat the point.
    __asm__("" : "+r"(low), "+r"(high));
#endif
    std::memcpy(static_cast<void*>(dst), &low, 8);
    std::memcpy(reinterpret_cast<char*>(dst) + 8, &high, 8);
  }

  bool IsNull() const { return m_type == GM_NULL; }
  bool IsInt() const { return m_type == GM_INT; }
  bool IsFloat() const { return m_type == GM_FLOAT; }
  bool IsString() const { return m_type == GM_STRING; }
  bool IsTable() const { return m_type == GM_TABLE; }
  bool IsReference() const { return m_type > GM_LAST_VALUE_TYPE; }

  gmObject* GetObject() const { return static_cast<gmObject*>(gmRangeDecode(m_ref)); }
  gmStringObject* GetStringObject() const { return static_cast<gmStringObject*>(gmRangeDecode(m_ref)); }
  gmTableObject* GetTableObject() const { return static_cast<gmTableObject*>(gmRangeDecode(m_ref)); }
  gmUserObject* GetUserObject() const { return static_cast<gmUserObject*>(gmRangeDecode(m_ref)); }
  gmFunctionObject* GetFunctionObject() const { return static_cast<gmFunctionObject*>(gmRangeDecode(m_ref)); }

  // Identity used by table keys, eq of reference types and the block table.
  bool SameKey(const gmVariable& o) const { return m_type == o.m_type && m_bits == o.m_bits; }
};

static_assert(sizeof(gmVariable) == 16, "script values are 16 bytes");
static_assert(alignof(gmVariable) == 4, "script values are four 32-bit words");
