// function_builder.h - function objects from a compiled unit (plain data made
// by the compiler or read from a "gml0" library).
//
// One empty function object is made per function first, so push_function
// operands can name functions whose code is not filled yet. Names become
// persistent strings, string constants ordinary interned strings, and every
// such operand is rewritten to the object's reference. With a_debug the debug
// records are kept (with a_sourceId); otherwise they are dropped. Collection
// is held off while building.
#pragma once

#include <cstdint>

#include "script/bytecode/function_info.h"
#include "script/function_object.h"

// The root function, or null when the unit has none or names a string or
// function it does not hold. With a_verify (code from outside, such as a
// loaded library) each function's stack use is checked along every path: a
// path that would pop below its frame, arrive at one instruction with two
// different depths or run off the end refuses the unit, and the maximum depth
// used is the larger of the stated and the measured one.
gmFunctionObject* gmBuildFunctions(gmMachine* a_machine, const velm::bytecode::CompiledUnit& a_unit, bool a_debug,
                                   uint32_t a_sourceId, bool a_verify = false);

// The deepest value stack the code reaches above its locals, or -1 when the
// code is not consistent (see above).
int gmMeasureStack(const std::vector<uint32_t>& a_code);
