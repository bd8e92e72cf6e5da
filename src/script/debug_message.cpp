/*
 * Turns debugger messages into bytes and back. The writer appends each word lowest byte first, so
 * the result does not depend on the host, and the reader moves a cursor that stops at the buffer's
 * end, so input that is cut short yields zeros and empty strings.
 */
#include "script/debug_message.h"

#include <cstring>

std::string gmDebugCodeName(int32_t a_code) {
  std::string name(4, ' ');
  for (int i = 0; i < 4; ++i) name[size_t(i)] = char(uint32_t(a_code) >> (8 * i) & 0xff);
  return name;
}

gmDebugWriter& gmDebugWriter::Word(int32_t a_word) {
  const uint32_t w = uint32_t(a_word);
  for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t(w >> (8 * i)));
  return *this;
}

gmDebugWriter& gmDebugWriter::String(const char* a_text) {
  if (!a_text) a_text = "";
  m_bytes.insert(m_bytes.end(), a_text, a_text + std::strlen(a_text) + 1);
  return *this;
}

int32_t gmDebugReader::Word() {
  // A word cut short at the end reads as 0, as a missing one does.
  if (m_size - m_at < 4) {
    m_at = m_size;
    return 0;
  }
  const uint8_t* p = m_data + m_at;
  m_at += 4;
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

std::string gmDebugReader::String() {
  if (m_at >= m_size) return std::string();
  const uint8_t* start = m_data + m_at;
  const void* end = std::memchr(start, 0, size_t(m_size - m_at));
  const int length = end ? int(static_cast<const uint8_t*>(end) - start) : m_size - m_at;
  // Skips the terminator when there is one: "ab" with its zero yields 2 characters and moves the
  // cursor by 3.
  m_at += end ? length + 1 : length;
  return std::string(reinterpret_cast<const char*>(start), size_t(length));
}
