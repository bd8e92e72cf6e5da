#pragma once
// The engine's script registration as one table: every library and user type
// in the fixed order that gives each type its id. Scripts see those ids in
// messages ("expecting param %d as user type %d"), so a row out of place
// renumbers every later type; tests/app/script_libraries_test.cpp runs the
// table step by step against what each row says it adds.
#include <cstdint>
#include <vector>

class gmMachine;

namespace velm {

// One name a registration step adds to the machine.
struct ScriptName {
    enum class Kind : uint8_t {
        kFunction,  // a global function (a type's constructor too)
        kLibrary,   // a global table of functions
        kType,      // a user type
        kMethod,    // a method in a built-in type's member table
        kOperator,  // a native operator of a built-in type
    };
    Kind kind;
    const char* name;
    // kLibrary: how many functions its table holds; kType: the id the type
    // gets; kMethod and kOperator: the built-in type they go to.
    int32_t value;
};

struct RegistrationStep {
    using Function = void (*)(gmMachine*);

    int32_t number;
    // Null for a reserved step, whose unit is not built yet: nothing is
    // registered for it, and the ids it lists stay held for it.
    Function registerFunction;
    // What the step adds, in the order it adds it.
    std::vector<ScriptName> names;
};

// Every step in order; reserved steps only after the last registered one, so
// that skipping them moves no id.
const std::vector<RegistrationStep>& ScriptRegistrationSteps();

// Runs every registered step of the table on a machine that has registered
// its own core library and "gmState" (type 8).
void RegisterScriptLibraries(gmMachine* machine);

}  // namespace velm
