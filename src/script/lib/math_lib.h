// math_lib.h - the 42 global math functions (scalars, vectors, random numbers,
// easing, colour conversion) and the conversion methods "String", "Float",
// "Int" that the int, float and string types share.
#pragma once

class gmMachine;
class gmThread;

// Registers "abs" ... "v3" as globals, in their fixed order.
void gmRegisterMathLibrary(gmMachine* a_machine);
// Adds "String", "Float", "Int" to the member table of a_type (int, float).
void gmRegisterNumberConversionMethods(gmMachine* a_machine, int a_type);

// The conversion methods themselves, for the string type's method table:
// `this` is converted; another type of `this` fails the call.
int gmConvertToString(gmThread* a_thread);
int gmConvertToFloat(gmThread* a_thread);
int gmConvertToInt(gmThread* a_thread);
