// debug_message.h - the binary messages between a debugger and a machine's
// debug session: 32-bit little-endian words and zero-terminated strings,
// the first word a four-character code.
//
//   gmDebugCode("mrun")            the code as an int (its characters read little-endian)
//   gmDebugWriter: Word(w), String(s), Data(), Size(), Clear()
//   gmDebugReader(data, size): Word() (0 past the end), String() ("" past the
//                                end; an unterminated string runs to the end)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t gmDebugCode(const char (&a_code)[5]) {
  return int32_t(uint32_t(uint8_t(a_code[0])) | uint32_t(uint8_t(a_code[1])) << 8 |
                 uint32_t(uint8_t(a_code[2])) << 16 | uint32_t(uint8_t(a_code[3])) << 24);
}

// The four characters of a code, for messages and tests.
std::string gmDebugCodeName(int32_t a_code);

class gmDebugWriter {
 public:
  gmDebugWriter& Word(int32_t a_word);
  gmDebugWriter& String(const char* a_text);
  const uint8_t* Data() const { return m_bytes.data(); }
  int Size() const { return int(m_bytes.size()); }
  void Clear() { m_bytes.clear(); }

 private:
  std::vector<uint8_t> m_bytes;
};

class gmDebugReader {
 public:
  gmDebugReader(const void* a_data, int a_size)
      : m_data(static_cast<const uint8_t*>(a_data)), m_size(a_data && a_size > 0 ? a_size : 0) {}
  int32_t Word();
  // Past the end "".
  std::string String();
  bool AtEnd() const { return m_at >= m_size; }

 private:
  const uint8_t* m_data;
  int m_size;
  int m_at = 0;
};
