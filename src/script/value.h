// value.h - the script value gmVariable.
//
// A value is 16 bytes: a signed 32-bit type id and three 32-bit payload words.
//   null 0, int 1 (word 1), float 2 (word 1), v2 3 (x, y), v3 4 (x, y, z),
//   string 5, table 6, function 7, user types 8 and up (word 1 = reference).
// A reference is a 32-bit offset into the object range (address_range.h);
// GetObject() decodes it with one add. Ids above GM_VEC3 are references.
// Words a type does not use are left as they are and must never be read.
//
//   gmVariable::Null(), Int(i), Float(f), Vec2(x, y), Vec3(x, y, z), Object(type, obj)
//   v.IsNull(), IsReference(), GetObject(), GetStringObject(), GetTableObject(), ...
//   v.SameKey(w)   identity as tables and eq see it: (type id, word 1)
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
  int32_t m_type;
  union {
    int32_t m_int;
    float m_float;  // also x of a vector
    uint32_t m_ref;
    uint32_t m_bits;  // word 1 as raw bits
  };
  float m_y;
  float m_z;

  static gmVariable Null() {
    gmVariable v;
    v.m_type = GM_NULL;
    v.m_bits = 0;
    return v;
  }
  static gmVariable Int(int32_t i) {
    gmVariable v;
    v.m_type = GM_INT;
    v.m_int = i;
    return v;
  }
  static gmVariable Float(float f) {
    gmVariable v;
    v.m_type = GM_FLOAT;
    v.m_float = f;
    return v;
  }
  static gmVariable Vec2(float x, float y) {
    gmVariable v;
    v.m_type = GM_VEC2;
    v.m_float = x;
    v.m_y = y;
    return v;
  }
  static gmVariable Vec3(float x, float y, float z) {
    gmVariable v;
    v.m_type = GM_VEC3;
    v.m_float = x;
    v.m_y = y;
    v.m_z = z;
    return v;
  }
  static gmVariable Object(int32_t type, const gmObject* obj) {
    gmVariable v;
    v.m_type = type;
    v.m_ref = gmRangeEncode(obj);
    return v;
  }
  static gmVariable String(const gmStringObject* s);
  static gmVariable Table(const gmTableObject* t);
  static gmVariable User(const gmUserObject* u);

  void SetNull() {
    m_type = GM_NULL;
    m_bits = 0;
  }
  void SetInt(int32_t i) {
    m_type = GM_INT;
    m_int = i;
  }
  void SetFloat(float f) {
    m_type = GM_FLOAT;
    m_float = f;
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
