// operators.h - native operators of the built-in types, operator dispatch,
// the truth rule and the two text forms of a value.
//
// Dispatch (what the interpreter calls; results replace operands[0]):
//   gmDoBinary(thread, op, operands, &fn)   ops 4..13, 15..20; handled by the larger type id
//   gmDoUnary(thread, op, operands, &fn)    bitinv, neg, pos, not; the operand's own type
//   gmDoGetInd / gmDoSetInd                 handled by the container's type
//   gmDoGetDot(thread, operands, thisForm)  [object, name]; native slot, then member table
//   gmDoSetDot(thread, operands, thisForm)  [object, value, name]; native slot only
//   gmApplyBool(thread, value, &fn)         user "bool" operator for type ids above 8
//   gmIsTrue(value)                          word 1 != 0, after gmApplyBool
// Each returns GM_OP_OK, GM_OP_FAILED (the message is already in the machine's
// log) or GM_OP_SCRIPT: call *fn with this = null and the operands as parameters
// (two for binary operators, one for unary ones and bool, three for setind); its
// return value is the result.
//
// Texts:
//   gmConcatText(value, buffer, &length)       text the string operators use
//   gmDisplayText(machine, value, buffer, size) what print and the console show
//   gmDisplayTextWithType(machine, value, buffer, size)  "type: text"
#pragma once

#include "script/types.h"
#include "script/value.h"

enum gmOpStatus { GM_OP_OK = 0, GM_OP_FAILED = 1, GM_OP_SCRIPT = 2 };

// Buffer size that holds every concatenation text of a non-string value in full.
constexpr int GM_CONCAT_BUFFER = 256;

gmOpStatus gmDoBinary(gmThread* a_thread, int a_op, gmVariable* a_operands, gmObject** a_scriptFn);
gmOpStatus gmDoUnary(gmThread* a_thread, int a_op, gmVariable* a_operands, gmObject** a_scriptFn);
gmOpStatus gmDoGetInd(gmThread* a_thread, gmVariable* a_operands, gmObject** a_scriptFn);
gmOpStatus gmDoSetInd(gmThread* a_thread, gmVariable* a_operands, gmObject** a_scriptFn);
// a_thisForm selects the messages of member access on the current this
// ("getthis failed. this is null", "setthis failed.").
gmOpStatus gmDoGetDot(gmThread* a_thread, gmVariable* a_operands, bool a_thisForm = false);
gmOpStatus gmDoSetDot(gmThread* a_thread, gmVariable* a_operands, bool a_thisForm = false);
gmOpStatus gmApplyBool(gmThread* a_thread, gmVariable* a_value, gmObject** a_scriptFn);
inline bool gmIsTrue(const gmVariable& a_value) { return a_value.m_bits != 0; }

// The add every machine's string type starts with; a host may set its own.
gmOperatorFunction gmBuiltinStringAdd();

// Returns the text (a string's own text, else a_buffer of GM_CONCAT_BUFFER bytes).
const char* gmConcatText(const gmVariable& a_value, char* a_buffer, int* a_length);
const char* gmDisplayText(gmMachine* a_machine, const gmVariable& a_value, char* a_buffer, int a_size);
const char* gmDisplayTextWithType(gmMachine* a_machine, const gmVariable& a_value, char* a_buffer, int a_size);

// Registration used by the type registry.
void gmRegisterBuiltinOperators(gmTypeRegistry& a_types);
void gmRegisterUserTypeOperators(gmTypeRegistry& a_types, int a_type);
