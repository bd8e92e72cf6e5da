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
// function it does not hold.
gmFunctionObject* gmBuildFunctions(gmMachine* a_machine, const velm::bytecode::CompiledUnit& a_unit, bool a_debug,
                                   uint32_t a_sourceId);
