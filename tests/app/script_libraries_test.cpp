// The registration table run without a window or GL: each step adds exactly
// the names its row lists, and every user type gets the id scripts are
// promised. A row may be reserved (no function yet) only after every
// registered one, so skipping it moves no id.
#include "app/script_libraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/machine.h"
#include "script/string_object.h"
#include "script/table_object.h"

using namespace velm;

namespace {

using Kind = ScriptName::Kind;

// Every user type with the id scripts see, in order; written out here rather
// than read from the table, so a row moved with its ids still fails.
const std::vector<std::pair<std::string, int>> kDocumentedTypes = {
    {"file", 9},
    {"fileFind", 10},
    {"fileInfo", 11},
    {"array", 12},
    {"Cam2d", 13},
    {"Cam3d", 14},
    {"Perlin2d", 15},
    {"Sound", 16},
    {"SoundRecorder", 17},
    {"MicrophoneRecorder", 18},
    {"Texture", 19},
    {"VertexShader", 20},
    {"FragShader", 21},
    {"Vbo", 22},
    {"Fbo", 23},
    {"ShaderProgram", 24},
    {"LineGraph", 25},
    {"CubicSpline2d", 26},
    {"Particles2d", 27},
    {"Font", 28},
    // The game's types.
    {"Waves", 29},
    {"Island", 30},
    {"Tree", 31},
    {"TreeBud", 32},
    {"Aurora", 33},
    {"WaterRipples", 34},
    {"Stars", 35},
    {"Lantern", 36},
    {"InterestCurve", 37},
};
constexpr int kTypeCount = 38;  // the last documented id + 1

const char* const kBuiltinNames[] = {"null", "int", "float", "v2", "v3", "string", "table", "function"};
constexpr int kBuiltinCount = 8;

std::string Key(const gmVariable& key) {
    return key.m_type == GM_STRING ? key.GetStringObject()->GetString() : "<non-string key>";
}

// The string keys of a table and their values.
std::map<std::string, gmVariable> Entries(const gmTableObject* table) {
    std::map<std::string, gmVariable> entries;
    if (!table) return entries;
    int pos = -2;
    gmVariable key, value;
    while (table->Iterate(pos, &key, &value)) entries[Key(key)] = value;
    return entries;
}

// What a machine holds that a registration step can add to.
struct Snapshot {
    std::map<std::string, gmVariable> globals;
    int typeCount = 0;
    std::map<std::string, gmVariable> members[kBuiltinCount];
    gmOperatorFunction operators[kBuiltinCount][GM_OP_COUNT] = {};

    explicit Snapshot(gmMachine& m) {
        globals = Entries(m.GetGlobals());
        typeCount = m.GetTypes().Count();
        for (int t = 0; t < kBuiltinCount; ++t) {
            members[t] = Entries(m.GetTypes().Get(t).m_members);
            for (int op = 0; op < GM_OP_COUNT; ++op) operators[t][op] = m.GetTypes().GetNativeOperator(t, op);
        }
    }
};

// One line per name, comparable between what a row lists and what a step did.
std::string Describe(const ScriptName& n) {
    switch (n.kind) {
    case Kind::kFunction: return std::string("function ") + n.name;
    case Kind::kLibrary: return std::string("library ") + n.name + " of " + std::to_string(n.value);
    case Kind::kType: return std::string("type ") + n.name + " " + std::to_string(n.value);
    case Kind::kMethod: return std::string("method ") + kBuiltinNames[n.value] + "." + n.name;
    case Kind::kOperator: return std::string("operator ") + kBuiltinNames[n.value] + "." + n.name;
    }
    return "?";
}

std::vector<std::string> Listed(const RegistrationStep& step) {
    std::vector<std::string> names;
    for (const ScriptName& n : step.names) names.push_back(Describe(n));
    std::sort(names.begin(), names.end());
    return names;
}

// What changed between two snapshots, in the same words. A library counts
// its function entries; anything else in it shows as a stray entry.
std::vector<std::string> Added(gmMachine& m, const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> names;
    for (const auto& [name, value] : after.globals) {
        auto old = before.globals.find(name);
        if (old != before.globals.end() && old->second.m_type == value.m_type && old->second.m_ref == value.m_ref)
            continue;
        if (value.m_type == GM_FUNCTION) {
            names.push_back("function " + name);
        } else if (value.m_type == GM_TABLE) {
            const auto entries = Entries(value.GetTableObject());
            int functions = 0;
            for (const auto& [entry, v] : entries) {
                if (v.m_type == GM_FUNCTION)
                    ++functions;
                else
                    names.push_back("stray entry " + name + "." + entry);
            }
            names.push_back("library " + name + " of " + std::to_string(functions));
        } else {
            names.push_back("global " + name + " of type " + std::to_string(value.m_type));
        }
    }
    for (const auto& [name, value] : before.globals)
        if (!after.globals.count(name)) names.push_back("removed global " + name);
    for (int id = before.typeCount; id < after.typeCount; ++id)
        names.push_back(std::string("type ") + m.GetTypes().TypeName(id) + " " + std::to_string(id));
    for (int t = 0; t < kBuiltinCount; ++t) {
        for (const auto& [name, value] : after.members[t])
            if (!before.members[t].count(name)) names.push_back(std::string("method ") + kBuiltinNames[t] + "." + name);
        for (int op = 0; op < GM_OP_COUNT; ++op)
            if (after.operators[t][op] != before.operators[t][op])
                names.push_back(std::string("operator ") + kBuiltinNames[t] + "." + gmOperatorName(op));
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ScriptRegistration, StepsAreNumberedInOrderAndReservedOnesComeLast) {
    const auto& steps = ScriptRegistrationSteps();
    ASSERT_EQ(steps.size(), 39u);
    bool reserved = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].number, int(i) + 1);
        EXPECT_FALSE(steps[i].names.empty()) << "step " << steps[i].number;
        if (!steps[i].registerFunction)
            reserved = true;
        else
            EXPECT_FALSE(reserved) << "step " << steps[i].number << " comes after a reserved step";
    }
}

TEST(ScriptRegistration, TheTableListsEveryTypeWithItsIdInOrder) {
    std::vector<std::pair<std::string, int>> listed;
    for (const RegistrationStep& step : ScriptRegistrationSteps())
        for (const ScriptName& n : step.names)
            if (n.kind == Kind::kType) listed.emplace_back(n.name, n.value);
    EXPECT_EQ(listed, kDocumentedTypes);
}

TEST(ScriptRegistration, EachStepAddsExactlyWhatItsRowLists) {
    gmMachine machine;
    ASSERT_EQ(machine.GetTypes().Count(), 9) << "the built-in types and gmState come with the machine";
    for (const RegistrationStep& step : ScriptRegistrationSteps()) {
        if (!step.registerFunction) continue;
        SCOPED_TRACE("step " + std::to_string(step.number));
        const Snapshot before(machine);
        step.registerFunction(&machine);
        const Snapshot after(machine);
        EXPECT_EQ(Added(machine, before, after), Listed(step));
    }
    EXPECT_TRUE(machine.GetLog().empty()) << "registration logs nothing";
}

// The machine RegisterScriptLibraries leaves: each registered type at its
// documented id, every listed global present (none of a reserved row).
TEST(ScriptRegistration, RegisterScriptLibrariesGivesEveryTypeItsDocumentedId) {
    gmMachine machine;
    RegisterScriptLibraries(&machine);
    const gmTypeRegistry& types = machine.GetTypes();
    EXPECT_STREQ(types.TypeName(8), "gmState");
    ASSERT_EQ(types.Count(), kTypeCount);
    for (const auto& [name, id] : kDocumentedTypes) EXPECT_EQ(types.TypeName(id), name) << "type " << id;

    const auto globals = Entries(machine.GetGlobals());
    for (const RegistrationStep& step : ScriptRegistrationSteps())
        for (const ScriptName& n : step.names) {
            if (n.kind != Kind::kFunction && n.kind != Kind::kLibrary) continue;
            EXPECT_EQ(globals.count(n.name), step.registerFunction ? 1u : 0u) << n.name << " of step " << step.number;
        }

    // A restarted machine registers again from the same ids.
    machine.Reset();
    RegisterScriptLibraries(&machine);
    ASSERT_EQ(machine.GetTypes().Count(), kTypeCount);
    EXPECT_STREQ(machine.GetTypes().TypeName(13), "Cam2d");
    EXPECT_STREQ(machine.GetTypes().TypeName(28), "Font");
    EXPECT_STREQ(machine.GetTypes().TypeName(37), "InterestCurve");
}

}  // namespace
