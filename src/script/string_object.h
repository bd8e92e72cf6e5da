// string_object.h - gmStringObject, an interned, immutable byte string.
//
// One text has one object (gmHeap::AllocString interns), so two string values
// with equal text hold the same reference. The text is zero-terminated and its
// length is stored (texts may contain zero bytes).
#pragma once

#include <cstdint>

#include "script/object.h"

class gmStringObject final : public gmObject {
 public:
  const char* GetString() const { return m_string; }
  int GetLength() const { return m_length; }
  uint32_t GetHash() const { return m_hash; }

  void Destruct(gmMachine* a_machine) override;
  int Trace(gmMachine*, gmGarbageCollector*, int, bool& a_finished) override {
    a_finished = true;
    return 1;
  }
  int GetType() const override { return GM_STRING; }

  // Hash of a text as the intern table uses it: h = h * 33 + c over signed bytes.
  // Four bytes per step (h * 33^4 + c0 * 33^3 + c1 * 33^2 + c2 * 33 + c3, all
  // modulo 2^32) gives the same value with a shorter dependency chain.
  static uint32_t HashText(const char* a_text, int a_length) {
    uint32_t h = 0;
    int i = 0;
    for (; i + 4 <= a_length; i += 4) {
      h = h * 1185921u + Byte(a_text[i]) * 35937u + Byte(a_text[i + 1]) * 1089u + Byte(a_text[i + 2]) * 33u +
          Byte(a_text[i + 3]);
    }
    for (; i < a_length; ++i) h = h * 33u + Byte(a_text[i]);
    return h;
  }
  static uint32_t Byte(char a_c) { return uint32_t(int32_t(static_cast<signed char>(a_c))); }
  // The hash of a text followed by one of a_length bytes with hash a_tail:
  // the head's hash moves up by 33^a_length, so a concatenation hashes only
  // its new part.
  static uint32_t HashJoin(uint32_t a_head, int a_length, uint32_t a_tail) {
    uint32_t scale = 1, base = 33;
    for (uint32_t e = uint32_t(a_length); e; e >>= 1) {
      if (e & 1) scale *= base;
      base *= base;
    }
    return a_head * scale + a_tail;
  }

 private:
  friend class gmHeap;
  char* m_string = nullptr;
  int32_t m_length = 0;
  uint32_t m_hash = 0;
  gmStringObject* m_bucketNext = nullptr;  // intern chain, ordered by hash, then text
  gmStringObject** m_bucketLink = nullptr;  // the pointer in the chain that points here
};

inline gmVariable gmVariable::String(const gmStringObject* s) { return Object(GM_STRING, s); }
