// function_object.h - gmFunctionObject, a script function (byte code) or a
// native function (host function pointer and one user word).
//
// Code operands that name objects (names, string constants, functions) are
// 32-bit references into the object range, decoded with gmRangeDecode. The
// distinct push_string / push_function operands form the reference list that
// the collector traces. A debug record (name, local names, line table, source
// id) exists only for functions built in debug mode.
//
//   gmFunctionObject::NewNative(machine, fn, userData)
//   SetCode(machine, words, byteSize, params, locals, maxStack)  copies, builds the
//                        reference list and, outside debug mode, fuses runs (fused_ops.h)
//   SetDebug(record)
//   LineAt(byteOffset)   line of an instruction, 0 without a line table
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/object.h"

// A native function: receives the executing thread, returns 0 (done), -1
// (run-time error, message already logged) or a scheduling status.
using gmCFunction = int (*)(gmThread* a_thread);

struct gmLineEntry {
  uint32_t m_offset;
  int m_line;
};

struct gmFunctionDebug {
  std::string m_name;                     // empty: "__unknown" in reports
  std::vector<std::string> m_localNames;  // parameters first, by local index
  std::vector<gmLineEntry> m_lines;       // sorted by offset
  uint32_t m_sourceId = 0;
};

class gmFunctionObject final : public gmObject {
 public:
  static gmFunctionObject* New(gmMachine* a_machine);
  static gmFunctionObject* NewNative(gmMachine* a_machine, gmCFunction a_fn, void* a_userData);

  bool IsNative() const { return m_cFunction != nullptr; }
  gmCFunction GetCFunction() const { return m_cFunction; }
  void* GetUserData() const { return m_userData; }

  const uint32_t* GetCode() const { return m_code; }
  uint32_t GetCodeSize() const { return m_codeSize; }  // bytes
  int GetNumParams() const { return m_numParams; }
  int GetNumLocals() const { return m_numLocals; }  // beyond the parameters
  int GetMaxStack() const { return m_maxStack; }
  // Parameters and locals: where a call's stack top starts.
  int GetFrameSlots() const { return m_numParams + m_numLocals; }
  // Those and the deepest the expression stack goes: the room a call needs.
  int GetFrameNeed() const { return m_frameNeed; }
  int GetNumReferences() const { return m_numRefs; }
  gmObject* GetReference(int a_i) const { return static_cast<gmObject*>(gmRangeDecode(m_refs[a_i])); }
  const gmFunctionDebug* GetDebug() const { return m_debug; }
  const char* GetDebugName() const;  // null without one

  // Copies the code into machine memory and builds the reference list; unless
  // the machine is in debug mode, common runs are fused (fused_ops.h).
  void SetCode(gmMachine* a_machine, const uint32_t* a_code, uint32_t a_byteSize, int a_params, int a_locals,
               int a_maxStack);
  // Takes ownership of a debug record (replacing any earlier one).
  void SetDebug(gmFunctionDebug* a_debug);
  int LineAt(uint32_t a_offset) const;

  void Destruct(gmMachine* a_machine) override;
  int Trace(gmMachine* a_machine, gmGarbageCollector* a_gc, int a_workLeft, bool& a_finished) override;
  int GetType() const override { return GM_FUNCTION; }

 private:
  uint32_t* m_code = nullptr;
  uint32_t m_codeSize = 0;
  int32_t m_numParams = 0;
  int32_t m_numLocals = 0;
  int32_t m_maxStack = 0;
  int32_t m_frameNeed = 0;  // m_numParams + m_numLocals + m_maxStack
  uint32_t* m_refs = nullptr;
  int32_t m_numRefs = 0;
  gmCFunction m_cFunction = nullptr;
  void* m_userData = nullptr;
  gmFunctionDebug* m_debug = nullptr;
};

