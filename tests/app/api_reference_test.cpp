// docs/api.md against what the engine registers: every global function,
// library function, method of a type and data member a script can reach has
// an entry (a "### " heading), and every entry names something registered.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/script_libraries.h"
#include "render/particles2d.h"
#include "script/compiler/compile_log.h"
#include "script/compiler/unit.h"
#include "script/machine.h"
#include "script/string_object.h"
#include "script/table_object.h"

using namespace velm;

namespace {

const char* const kReferenceFiles[] = {"docs/api.md"};

// One documented name, in the words both sides are compared in:
//   "name()"             a global function
//   "Lib.Name()"         a function of a library table
//   "Type:Method()"      a method of a type
//   "Owner.member"       a data member of a type or a library's other entry
//   "name"               a global that is neither a function nor a table
//   "Type operator op"   an operator of a type
// An empty key means the heading could not be read.
std::string HeadingKey(const std::string& heading) {
    auto isName = [](const std::string& s) {
        if (s.empty()) return false;
        for (char c : s)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
        return !std::isdigit(static_cast<unsigned char>(s[0]));
    };
    const size_t paren = heading.find('(');
    if (paren != std::string::npos) {
        // A call: its arguments run to the closing parenthesis, which ends the heading.
        const std::string call = heading.substr(0, paren);
        if (heading.back() != ')') return "";
        const size_t sep = call.find_first_of(".:");
        if (sep == std::string::npos) return isName(call) ? call + "()" : "";
        const std::string owner = call.substr(0, sep), name = call.substr(sep + 1);
        return isName(owner) && isName(name) ? owner + call[sep] + name + "()" : "";
    }
    std::istringstream words(heading);
    std::string first, second, third, rest;
    words >> first >> second >> third;
    if (words >> rest) return "";
    if (second == "operator") {
        return isName(first) && isName(third) ? first + " operator " + third : "";
    }
    if (!second.empty()) return "";
    const size_t dot = first.find('.');
    if (dot == std::string::npos) return isName(first) ? first : "";
    const std::string owner = first.substr(0, dot), name = first.substr(dot + 1);
    return isName(owner) && isName(name) ? first : "";
}

struct Reference {
    std::vector<std::string> files;       // those that exist
    std::map<std::string, int> keys;      // key -> how many headings give it
    std::vector<std::string> unreadable;  // "file:line: heading"
};

// The "### " headings of a reference text outside fenced code blocks.
void ParseReference(const std::string& text, const std::string& file, Reference* ref) {
    std::istringstream in(text);
    std::string line;
    bool fenced = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 3, "```") == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced || line.compare(0, 4, "### ") != 0) continue;
        std::string heading = line.substr(4);
        while (!heading.empty() && heading.back() == ' ') heading.pop_back();
        const std::string key = HeadingKey(heading);
        if (key.empty())
            ref->unreadable.push_back(file + ":" + std::to_string(number) + ": " + line);
        else
            ++ref->keys[key];
    }
}

Reference ReadReference() {
    Reference ref;
    for (const char* name : kReferenceFiles) {
        const std::string path = std::string(VELM_SOURCE_DIR) + "/" + name;
        std::ifstream in(path);
        if (!in) {
            ADD_FAILURE() << "cannot read " << path;
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        ref.files.push_back(name);
        ParseReference(text.str(), name, &ref);
    }
    return ref;
}

std::string Key(const gmVariable& key) {
    return key.m_type == GM_STRING ? key.GetStringObject()->GetString() : "";
}

template <typename F>
void ForEachEntry(const gmTableObject* table, F f) {
    if (!table) return;
    int pos = -2;
    gmVariable key, value;
    while (table->Iterate(pos, &key, &value)) f(Key(key), value);
}

// What the engine registers, in the reference's words.
struct Registered {
    std::set<std::string> keys;
    // Types whose members are read through a native getdot with no table to
    // list them: any documented member of theirs is accepted. Those a
    // library registers need at least one (a built-in type's, such as v2.x,
    // may be documented).
    std::set<std::string> unlistedMemberTypes;
    std::set<std::string> libraryMemberTypes;
    // Every native operator of every type, for operator entries (optional).
    std::set<std::string> operators;
};

Registered ReadRegistered() {
    Registered reg;
    gmMachine bare;
    gmMachine machine;
    RegisterScriptLibraries(&machine);
    const gmTypeRegistry& types = machine.GetTypes();

    ForEachEntry(machine.GetGlobals(), [&](const std::string& name, const gmVariable& value) {
        if (value.m_type == GM_FUNCTION) {
            reg.keys.insert(name + "()");
        } else if (value.m_type == GM_TABLE) {
            ForEachEntry(value.GetTableObject(), [&](const std::string& entry, const gmVariable& v) {
                reg.keys.insert(name + "." + entry + (v.m_type == GM_FUNCTION ? "()" : ""));
            });
        } else {
            reg.keys.insert(name);
        }
    });

    for (int id = 0; id < types.Count(); ++id) {
        const std::string type = types.TypeName(id);
        ForEachEntry(types.Get(id).m_members, [&](const std::string& name, const gmVariable& value) {
            reg.keys.insert(type + (value.m_type == GM_FUNCTION ? ":" + name + "()" : "." + name));
        });
        for (int op = 0; op < GM_OP_COUNT; ++op) {
            if (!types.GetNativeOperator(id, op)) continue;
            reg.operators.insert(type + " operator " + gmOperatorName(op));
            // An operator a library gives a built-in type changes what every
            // value of it does: those are part of the reference.
            if (id < bare.GetTypes().Count() && bare.GetTypes().GetNativeOperator(id, op) == nullptr)
                reg.keys.insert(type + " operator " + gmOperatorName(op));
        }
        if (types.GetNativeOperator(id, GM_OP_GETDOT) && type != "Particles2d") {
            reg.unlistedMemberTypes.insert(type);
            if (id >= bare.GetTypes().Count()) reg.libraryMemberTypes.insert(type);
        }
    }
    for (const Particles2d::Property& p : Particles2d::Properties())
        reg.keys.insert(std::string("Particles2d.") + p.name);
    return reg;
}

std::string List(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += "\n  " + n;
    return out;
}

// The owner of a member key ("Type.member" -> "Type"), or "".
std::string MemberOwner(const std::string& key) {
    if (key.find(' ') != std::string::npos || key.find('(') != std::string::npos) return "";
    const size_t dot = key.find('.');
    return dot == std::string::npos ? "" : key.substr(0, dot);
}

TEST(ApiReference, HeadingsReadAsTheirKinds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"print(...)", "print()"},
        {"v2(x, y)", "v2()"},
        {"Cam2d()", "Cam2d()"},
        {"Gfx.DrawRect(pos, size)", "Gfx.DrawRect()"},
        {"system.Time()", "system.Time()"},
        {"Cam2d:SetPos(pos)", "Cam2d:SetPos()"},
        {"string:Length()", "string:Length()"},
        {"file:Open(path, mode)", "file:Open()"},
        {"Particles2d.speed", "Particles2d.speed"},
        {"string operator getind", "string operator getind"},
        {"threadKill(id = current)", "threadKill()"},
        {"Gfx.DrawQuad(a, b, c, d, color = (1, 1, 1))", "Gfx.DrawQuad()"},
        // Not entries.
        {"GL_ONE", "GL_ONE"},
        {"print(x) and more", ""},
        {"Gfx.DrawRect(pos", ""},
        {"Gfx..DrawRect()", ""},
        {"Type:Method", ""},
        {"string operator", ""},
        {"1abc()", ""},
        {"GL-ONE", ""},
        {"Some words here", ""},
    };
    for (const auto& [heading, key] : cases) EXPECT_EQ(HeadingKey(heading), key) << heading;
}

TEST(ApiReference, FencedBlocksAndOtherLinesAreNotEntries) {
    Reference ref;
    ParseReference(
        "# Title\n## Global functions\n### print(...)\ntext\n```gm\n### notAnEntry()\n```\n"
        "#### deeper()\n### Gfx.Clear()\r\n###\tbad\n",
        "x.md", &ref);
    EXPECT_EQ(ref.keys, (std::map<std::string, int>{{"print()", 1}, {"Gfx.Clear()", 1}}));
    EXPECT_TRUE(ref.unreadable.empty());
    ParseReference("### print(...)\n### what is this\n", "y.md", &ref);
    EXPECT_EQ(ref.keys["print()"], 2);
    EXPECT_EQ(ref.unreadable, std::vector<std::string>{"y.md:2: ### what is this"});
}

TEST(ApiReference, EveryHeadingIsReadableAndUnique) {
    const Reference ref = ReadReference();
    ASSERT_FALSE(ref.files.empty()) << "docs/api.md is missing";
    EXPECT_TRUE(ref.unreadable.empty()) << "headings that name nothing:" << List(ref.unreadable);
    std::vector<std::string> twice;
    for (const auto& [key, count] : ref.keys)
        if (count > 1) twice.push_back(key);
    EXPECT_TRUE(twice.empty()) << "documented more than once:" << List(twice);
}

// Every fenced gm example in the reference compiles: a reader may paste it.
TEST(ApiReference, ExamplesCompile) {
    int examples = 0;
    for (const char* name : kReferenceFiles) {
        std::ifstream in(std::string(VELM_SOURCE_DIR) + "/" + name);
        std::string line, code;
        int number = 0, start = 0;
        bool inExample = false;
        while (std::getline(in, line)) {
            ++number;
            if (!inExample && line == "```gm") {
                inExample = true;
                start = number;
                code.clear();
            } else if (inExample && line.compare(0, 3, "```") == 0) {
                inExample = false;
                ++examples;
                velm::compiler::VectorLog log;
                const int errors = velm::compiler::CheckText(code, &log);
                std::string messages;
                for (const std::string& m : log.lines) messages += "\n  " + m;
                EXPECT_EQ(errors, 0) << name << ":" << start << ": the example does not compile:" << messages;
            } else if (inExample) {
                code += line + "\n";
            }
        }
        EXPECT_FALSE(inExample) << name << ":" << start << ": an example is not closed";
    }
    EXPECT_GT(examples, 0) << "no examples were found";
}

TEST(ApiReference, EveryRegisteredNameIsDocumented) {
    const Reference ref = ReadReference();
    ASSERT_FALSE(ref.files.empty()) << "docs/api.md is missing";
    const Registered reg = ReadRegistered();
    ASSERT_GT(reg.keys.size(), 100u) << "the registration was not read";
    std::vector<std::string> missing;
    for (const std::string& key : reg.keys)
        if (!ref.keys.count(key)) missing.push_back(key);
    std::set<std::string> withMembers;
    for (const auto& [key, count] : ref.keys) withMembers.insert(MemberOwner(key));
    for (const std::string& type : reg.libraryMemberTypes)
        if (!withMembers.count(type)) missing.push_back(type + ".<any member>");
    EXPECT_TRUE(missing.empty()) << "registered but not in the reference:" << List(missing);
}

// Script text that leaves a live value of a type whose members no table
// lists in the local "o", so that a documented member can be read from it.
// A type missing here has its documented members taken on trust.
const std::map<std::string, std::string> kMemberProbes = {
    {"file", "o = system.File(); o.Open(\"" VELM_SOURCE_DIR "/docs/api.md\");"},
    {"fileFind", "o = system.FileFindFirst(\"" VELM_SOURCE_DIR "/docs/api.md\");"},
    {"fileInfo", "o = system.FileInfo(\"" VELM_SOURCE_DIR "/docs/api.md\");"},
    {"v2", "o = v2(1, 2);"},
    {"v3", "o = v3(1, 2, 3);"},
};

// Whether reading the member from a probe value gives anything but null.
bool MemberReads(gmMachine& machine, const std::string& type, const std::string& member) {
    const std::string text =
        kMemberProbes.at(type) + " global probeType = typeName(o); global probeValue = o." + member + ";";
    machine.SetGlobal("probeType", gmVariable::Null());
    machine.SetGlobal("probeValue", gmVariable::Null());
    if (machine.RunText(text.c_str()) != 0) return false;
    const gmVariable made = machine.GetGlobal("probeType");
    const bool right = made.m_type == GM_STRING && type == made.GetStringObject()->GetString();
    EXPECT_TRUE(right) << "the probe of " << type << " made another value";
    return right && !machine.GetGlobal("probeValue").IsNull();
}

TEST(ApiReference, EveryDocumentedNameIsRegistered) {
    const Reference ref = ReadReference();
    ASSERT_FALSE(ref.files.empty()) << "docs/api.md is missing";
    const Registered reg = ReadRegistered();
    gmMachine machine;
    RegisterScriptLibraries(&machine);
    std::vector<std::string> unknown;
    for (const auto& [key, count] : ref.keys) {
        if (reg.keys.count(key) || reg.operators.count(key)) continue;
        const std::string owner = MemberOwner(key);
        if (reg.unlistedMemberTypes.count(owner)) {
            if (!kMemberProbes.count(owner) || MemberReads(machine, owner, key.substr(owner.size() + 1))) continue;
        }
        unknown.push_back(key);
    }
    EXPECT_TRUE(unknown.empty()) << "in the reference but not registered:" << List(unknown);
}

// The probes themselves: a member that exists reads, one that does not
// reads as null.
TEST(ApiReference, MemberProbesTellRealMembersFromOthers) {
    gmMachine machine;
    RegisterScriptLibraries(&machine);
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"file", "SEEK_END", true},  {"file", "SEEK_ALL", false}, {"fileFind", "filename", true},
        {"fileFind", "name", false}, {"fileInfo", "size", true},  {"fileInfo", "bogus", false},
        {"v2", "y", true},           {"v2", "w", false},          {"v3", "z", true},
    };
    for (const auto& [type, member, reads] : cases)
        EXPECT_EQ(MemberReads(machine, type, member), reads) << type << "." << member;
    machine.ClearLog();
}

}  // namespace
