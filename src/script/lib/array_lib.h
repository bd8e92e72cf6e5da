// array_lib.h - the user type "array": a fixed-size vector of script values
// with the global constructor array([size]), the methods Size, Resize, Shift
// and Move, and the index operators (which never grow the array).
#pragma once

class gmMachine;

// Registers the constructor, then the type (the next user type id), its
// methods, operators and collector callbacks; records the id in the machine.
void gmRegisterArrayLibrary(gmMachine* a_machine);
