// string_lib.h - what the string library adds to the built-in string type:
// the operators "getind" (s[i], a signed byte) and "bitxor" (a ^ b, path
// join), and 29 methods (Left, Mid, Find, path parts, ...). Path methods
// accept both separators and insert a backslash.
#pragma once

class gmMachine;

void gmRegisterStringLibrary(gmMachine* a_machine);
