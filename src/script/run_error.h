// run_error.h - gmRunError: an allocation that cannot be made or a size that
// cannot be represented. It is thrown where it is found (the heap, string
// building, table growth) because the places that allocate are too many to
// pass a failure back through each; the interpreter turns it into a run-time
// error of the running thread (message and call stack), so the machine and
// its other threads go on. std::bad_alloc is treated the same way.
#pragma once

constexpr const char* GM_ERROR_OUT_OF_MEMORY = "out of memory";
constexpr const char* GM_ERROR_STRING_TOO_LONG = "string too long";
// A thread stopped from outside (gmMachine::RequestInterrupt).
constexpr const char* GM_ERROR_INTERRUPTED = "script interrupted";

class gmRunError {
 public:
  explicit gmRunError(const char* a_message) : m_message(a_message) {}
  const char* What() const { return m_message; }

 private:
  const char* m_message;  // a literal
};
