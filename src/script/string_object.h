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
  static uint32_t HashText(const char* a_text, int a_length) {
    uint32_t h = 0;
    for (int i = 0; i < a_length; ++i) h = h * 33u + uint32_t(int32_t(static_cast<signed char>(a_text[i])));
    return h;
  }

 private:
  friend class gmHeap;
  char* m_string = nullptr;
  int32_t m_length = 0;
  uint32_t m_hash = 0;
  gmStringObject* m_bucketNext = nullptr;  // intern chain, ordered by text
};

inline gmVariable gmVariable::String(const gmStringObject* s) { return Object(GM_STRING, s); }
