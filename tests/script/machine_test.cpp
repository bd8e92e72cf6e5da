// The machine seen from the host: error reports, script operators reached
// from the interpreter, machine events, running functions at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/machine.h"

namespace {

// The print hook receives only the machine and the text, so the capture goes to a global. Each
// hook call adds one entry, with the trailing space that print writes.
std::vector<std::string> g_printed;
void Capture(gmMachine*, const char* text) { g_printed.push_back(text); }

// gtest builds a new fixture for each test, so every test has its own machine. g_printed outlives
// them and must be emptied here, or one test would see the prints of another.
struct MachineFixture : ::testing::Test {
    gmMachine m;
    void SetUp() override {
        g_printed.clear();
        m.GetHooks().m_print = Capture;
    }
    // Copies before clearing, so each call returns just the entries added since the previous one.
    std::vector<std::string> Log() {
        std::vector<std::string> l = m.GetLog();
        m.ClearLog();
        return l;
    }
};

TEST_F(MachineFixture, ErrorReportWithDebugInformation) {
    // With debug mode on, the report can give file, source line and function names. The next test
    // leaves it off and gets unknown(0) and __unknown in their place.
    m.SetDebugMode(true);
    const char* text =
        "global inner = function() {\n"
        "  x = null;\n"
        "  return x.y;\n"
        "};\n"
        "global outer = function() { return inner(); };\n"
        "outer();\n";
    // The result is 0 although the script fails while running: a run-time error shows in the log,
    // not in the return value.
    EXPECT_EQ(m.RunText(text, nullptr, true, nullptr, "demo.gm"), 0);
    std::vector<std::string> expected = {
        "getdot failed.\r\n",
        "\r\ndemo.gm(3) :   return x.y;\r\n",
        "\r\ncallstack..\r\n",
        "  3: inner\r\n",
        "  5: outer\r\n",
        "  6: __main\r\n",
        "\r\n",
    };
    EXPECT_EQ(Log(), expected);
}

TEST_F(MachineFixture, ErrorReportWithoutDebugInformation) {
    // Two frames are expected below, one for f and one for the root code that called it.
    m.RunText("global f = function() { return 1 + {}; }; f();");
    std::vector<std::string> expected = {
        "operator add undefined for type int and table\r\n",
        "\r\nunknown(0) : \r\n",
        "\r\ncallstack..\r\n",
        "  0: __unknown\r\n",
        "  0: __unknown\r\n",
        "\r\n",
    };
    EXPECT_EQ(Log(), expected);
}

TEST_F(MachineFixture, LongLogEntriesAreCut) {
    std::string big(5000, 'x');
    m.AddLogEntry("%s", big.c_str());
    ASSERT_EQ(m.GetLog().size(), 1u);
    // 2045 characters survive out of 5000, and the line ending is added after the cut, which makes
    // 2047 in all.
    EXPECT_EQ(m.GetLog()[0], std::string(2045, 'x') + "\r\n");
}

// Both registrations print 1, even the getind one, whose function is then not called. A successful
// registration therefore does not prove that the script function will be used.
TEST_F(MachineFixture, ScriptOperatorsOfUserTypes) {
    // A script type with bool, setind and getind operators made of script functions.
    const char* text =
        "T = table(); \n"
        "tid = typeId(T);\n"
        "print(typeRegisterOperator(tid, \"getind\", function(a, i) { return \"got \" + i; }));\n"
        "print(({})[3]);\n"
        "print(typeRegisterOperator(typeId(null), \"bitinv\", function(a) { return \"inverted\"; }));\n"
        "print(~null);\n";
    EXPECT_EQ(m.RunText(text), 0);
    EXPECT_EQ(Log(), std::vector<std::string>{});
    // The table's own native getind wins over a script one; null's bitinv is script.
    std::vector<std::string> expected = {"1 ", "null ", "1 ", "inverted "};
    EXPECT_EQ(g_printed, expected);
}

// Indexed by event number, and not cleared by SetUp, so a test that counts must zero it first.
int g_events[4];
bool CountEvents(gmMachine*, int event, gmThread*) {
    // The range check keeps an event number without a slot from writing outside the array.
    if (event >= 0 && event < 4) ++g_events[event];
    return false;
}

TEST_F(MachineFixture, MachineEvents) {
    for (int& e : g_events) e = 0;
    m.GetHooks().m_machineCallback = CountEvents;
    // Two threads exist here: the root, which dies on 1 + {} and gives the one exception, and its
    // child, which yields and ends normally later.
    m.RunText("thread(function() { yield(); }); x = 1 + {};");
    // Advance returns the number of live threads, so this runs until the child has finished and
    // its destruction is counted.
    while (m.Advance(16) > 0) {
    }
    // Forces at least one collection; the check below accepts more.
    m.FullCollect();
    m.GetHooks().m_machineCallback = nullptr;
    EXPECT_EQ(g_events[GM_MACHINE_THREAD_CREATE], 2);
    EXPECT_EQ(g_events[GM_MACHINE_THREAD_DESTROY], 2);
    EXPECT_EQ(g_events[GM_MACHINE_EXCEPTION], 1);
    EXPECT_GE(g_events[GM_MACHINE_GC], 1);
}

TEST_F(MachineFixture, RunFunctionGivesTheResultAndThreadsArePooled) {
    m.RunText("global f = function() { return this.v * 2; };");
    gmVariable f = m.GetGlobal("f");
    // An ASSERT, because GetFunctionObject below relies on the variable holding a function.
    ASSERT_EQ(f.m_type, GM_FUNCTION);
    gmTableObject* self = m.AllocTableObject();
    m.GetGlobals()->Set(&m, gmVariable::Int(99), gmVariable::Table(self));  // keep it reachable
    self->Set(&m, gmVariable::String(m.AllocStringObject("v")), gmVariable::Int(21));
    gmVariable result = gmVariable::Null();
    int id = 0;
    // The table is passed as "this", so f reads v = 21 and returns 42. The id is filled in
    // although the thread is already gone, and looking it up must then give null.
    gmThread* left = m.RunFunction(f.GetFunctionObject(), gmVariable::Table(self), &id, &result);
    EXPECT_EQ(left, nullptr);  // it finished
    EXPECT_EQ(result.m_type, GM_INT);
    EXPECT_EQ(result.m_int, 42);
    EXPECT_EQ(m.LookupThread(id), nullptr);
    EXPECT_EQ(m.GetNumThreads(), 0);
}

// A native function leaves its return value on the thread's stack, here always 7, so the script
// can tell it from its own tag, which returns 8.
int TableTag(gmThread* a_thread) {
    a_thread->PushInt(7);
    return GM_OK;
}

TEST_F(MachineFixture, TableMembersReadAndWrittenByNameFallBackToTypeMembers) {
    // A method registered on the table type is found when a table lacks the
    // name, and shadowed by an entry of that name, through both dot forms.
    const gmFunctionEntry entries[] = {{"tag", TableTag, nullptr}};
    m.AddTypeMethods(GM_TABLE, entries, 1);
    // a is 7 from the type's method, and b is 8 once t has its own tag. In t.m the entry wins
    // again: 8 + 100 = 108. u has no tag, so d is 7 + 5 = 12, and the write through .y is visible
    // as u.y.
    const char* text =
        "t = {};\n"
        "a = t.tag();\n"
        "t.tag = function() { return 8; };\n"
        "b = t.tag();\n"
        "t.m = function() { return .tag() + .x; };\n"
        "t.x = 100;\n"
        "c = t.m();\n"
        "u = { m = function() { .y = 5; return .tag() + .y; } };\n"
        "d = u.m();\n"
        "print(a, b, c, d, u.y, t.missing);\n";
    EXPECT_EQ(m.RunText(text), 0);
    EXPECT_TRUE(Log().empty());
    ASSERT_EQ(g_printed.size(), 1u);
    EXPECT_EQ(g_printed[0], "7 8 108 12 5 null ");
}

TEST_F(MachineFixture, AdvanceCountsLiveThreadsAndVisitsInListOrder) {
    m.RunText(
        "thread(function() { while (true) { yield(); } });\n"
        "thread(function() { sleep(10); });\n"
        "thread(function() { block(1); });\n");
    // The root thread has ended, but the sleeping and blocked threads count as live beside the
    // yielding one.
    EXPECT_EQ(m.Advance(16), 3);
    std::vector<int> states;
    // The lambda captures nothing; the vector reaches it through the untyped user pointer.
    m.VisitThreads([](gmThread* t, void* u) {
        static_cast<std::vector<int>*>(u)->push_back(t->GetState());
        return true;
    }, &states);
    // Not the order of creation: the blocked thread was started last but is visited before the
    // sleeping one.
    std::vector<int> expected = {GM_THREAD_RUNNING, GM_THREAD_BLOCKED, GM_THREAD_SLEEPING};
    EXPECT_EQ(states, expected);
    m.Reset();
    EXPECT_EQ(m.GetNumThreads(), 0);
    EXPECT_EQ(m.GetTime(), 0);
}

TEST_F(MachineFixture, StackOverflowLeavesOtherThreadsRunning) {
    // The second thread is created before deep(0) overflows the root thread's stack, so it is
    // alive when the error strikes.
    m.RunText("global deep = function(n) { return deep(n + 1); }; thread(function() { yield(); print(\"alive\"); }); deep(0);");
    std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "stack overflow\r\n");
    // Two passes are enough to take the thread past its yield and on to the print.
    m.Advance(16);
    m.Advance(16);
    EXPECT_EQ(g_printed, std::vector<std::string>{"alive "});
}

}  // namespace

namespace {

// The type id is known only after NewUserType, so it must be stored here before a script calls
// Box.
int g_boxType = 0;
int NewBox(gmThread* t) {
    // The object carries no data; only its type matters to the operators under test.
    t->PushNewUser(nullptr, g_boxType);
    return GM_OK;
}

TEST_F(MachineFixture, BoolAndSetindScriptOperatorsOfAUserType) {
    g_boxType = m.NewUserType("Box");
    gmFunctionEntry e = {"Box", NewBox, nullptr};
    m.AddLibrary(nullptr, &e, 1);
    // The bool operator answers 0 for box, so the if takes its else branch, the while body never
    // runs and n stays 0.
    const char* text =
        "global box = Box();\n"
        "typeRegisterOperator(typeId(box), \"bool\", function(b) { return 0; });\n"
        "typeRegisterOperator(typeId(box), \"setind\", function(b, i, v) { print(\"set\", i, v); return 99; });\n"
        "if (box) { print(\"true\"); } else { print(\"false\"); }\n"
        "x = box and 5; print(x);\n"
        "y = box or 6; print(y);\n"
        "box[1] = 2; print(\"after\");\n"
        "n = 0; while (box) { n += 1; } print(n);\n";
    EXPECT_EQ(m.RunText(text), 0);
    EXPECT_EQ(Log(), std::vector<std::string>{});
    // The bool operator's result is what `and`/`or` keep; setind's result is dropped.
    std::vector<std::string> expected = {"false ", "0 ", "6 ", "set 1 2 ", "after ", "0 "};
    EXPECT_EQ(g_printed, expected);
}

}  // namespace

#include "script/bytecode/gml0.h"
#include "script/bytecode/opcodes.h"

namespace {

using namespace velm::bytecode;

// A one-function library with the given code and stated maximum depth.
std::vector<uint8_t> Library(std::vector<uint32_t> code, int maxStack) {
    CompiledUnit unit;
    // This is string 0, so an operand of 0 after OP_SET_GLOBAL names the global "sum".
    unit.strings.push_back("sum");
    FunctionInfo f;
    f.root = true;
    f.code = std::move(code);
    f.maxStack = maxStack;
    unit.functions.push_back(f);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteLibrary(unit, false, "", &bytes));
    return bytes;
}

TEST_F(MachineFixture, LoadedCodeThatUnderstatesItsStackStillRunsSafely) {
    std::vector<uint32_t> code;
    // The pushes raise the stack to 200 values although the library states a depth of 0. The 199
    // additions reduce them to one value, 200, which goes into the global.
    for (int i = 0; i < 200; ++i) code.push_back(OP_PUSH_INT1);
    for (int i = 0; i < 199; ++i) code.push_back(OP_ADD);
    code.push_back(OP_SET_GLOBAL);
    code.push_back(0);  // "sum"
    code.push_back(OP_RETURN_NULL);
    std::vector<uint8_t> bytes = Library(code, 0);
    int id = 0;
    ASSERT_TRUE(m.RunLibrary(bytes.data(), bytes.size(), &id));
    EXPECT_EQ(Log(), std::vector<std::string>{});
    gmVariable sum = m.GetGlobal("sum");
    EXPECT_EQ(sum.m_type, GM_INT);
    EXPECT_EQ(sum.m_int, 200);
    EXPECT_EQ(m.GetNumThreads(), 0);
}

TEST_F(MachineFixture, LoadedCodeThatPopsBelowItsFrameIsRefused) {
    struct Case {
        const char* name;
        std::vector<uint32_t> code;
    } cases[] = {
        {"pop on an empty stack", {OP_POP, OP_RETURN_NULL}},
        {"call with more arguments than values", {OP_PUSH_NULL, OP_CALL, 5, OP_RETURN_NULL}},
        {"two depths meet", {OP_PUSH_INT1, OP_BRANCH_IF_ZERO, 20, OP_PUSH_INT1, OP_PUSH_INT1, OP_RETURN_NULL}},
    };
    for (const Case& c : cases) {
        // The stated depth of 10 is more than any case pushes, so the refusal must come from the
        // pops and the branch. In the last case the operand 20 is a byte offset, word 5: the
        // branch arrives there with an empty stack, the straight path with two values.
        std::vector<uint8_t> bytes = Library(c.code, 10);
        EXPECT_FALSE(m.RunLibrary(bytes.data(), bytes.size())) << c.name;
        EXPECT_EQ(Log(), std::vector<std::string>{"Error loading library\r\n"}) << c.name;
    }
}

}  // namespace

namespace {

TEST_F(MachineFixture, LoadedWordsOutsideTheInstructionSetAreSkipped) {
    // Unknown words stand both before and after the real push, so skipping must resume at the
    // right word each time.
    std::vector<uint8_t> bytes = Library({200, 58, velm::bytecode::OP_PUSH_INT1, 0xFFFFFFFFu,
                                          velm::bytecode::OP_RETURN_VALUE}, 1);
    ASSERT_TRUE(m.RunLibrary(bytes.data(), bytes.size()));
    EXPECT_EQ(Log(), std::vector<std::string>{});
    EXPECT_EQ(m.GetNumThreads(), 0);  // it ran to its return
}

}  // namespace

namespace {

TEST_F(MachineFixture, ABranchIntoTheMiddleOfAFusedRunRunsTheOriginalInstructions) {
    using namespace velm::bytecode;
    // get_local 0, push_int1, add, set_local 0 at words 4..9 is fused; the
    // branch enters it at push_int1 with 5 already on the stack.
    std::vector<uint32_t> code = {OP_PUSH_INT, 5,  OP_BRANCH,    24, OP_GET_LOCAL, 0,
                                  OP_PUSH_INT1, OP_ADD, OP_SET_LOCAL, 0, OP_GET_LOCAL, 0,
                                  OP_SET_GLOBAL, 0, OP_RETURN_NULL};
    // Built by hand because Library() sets no local count, and this code needs one local.
    CompiledUnit unit;
    unit.strings.push_back("sum");
    FunctionInfo f;
    f.root = true;
    f.code = code;
    f.numLocals = 1;
    // The deepest point is the 5 with the pushed 1 above it.
    f.maxStack = 2;
    unit.functions.push_back(f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteLibrary(unit, false, "", &bytes));
    ASSERT_TRUE(m.RunLibrary(bytes.data(), bytes.size()));
    EXPECT_EQ(Log(), std::vector<std::string>{});
    gmVariable sum = m.GetGlobal("sum");
    EXPECT_EQ(sum.m_type, GM_INT);
    // Offset 24 is word 6, the push: 5 + 1 = 6 goes to local 0, is read back and stored in the
    // global. Entering at word 4 instead would have used the unset local.
    EXPECT_EQ(sum.m_int, 6);
}

}  // namespace
