/*
 * Runs short scripts on real gmMachine instances and checks what the native binding layer does
 * with parameters, engine objects and reported memory. Small native functions and engine types
 * (Thing, Gadget, Heavy) are registered first, then script text calls them, and the tests read the
 * log, the globals, the type ids and the live-object counters. File-scope variables carry data
 * between the tests and those native functions, so a test that fills a handle must also empty it.
 * Ownership is the thread through most of it: a script's user object and an engine StrongHandle
 * both count as holders, and the native object goes with the last of them.
 */
#include "host/bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/machine.h"

namespace {

using velm::StrongHandle;

// Collects everything the machine logged, then clears the log.
std::string TakeLog(gmMachine& m) {
    std::string all;
    for (const std::string& e : m.GetLog()) all += e;
    m.ClearLog();
    return all;
}

// Set by the test before a script runs and read by CheckKind during the call, since the script
// cannot choose the kind itself.
int g_checkType = 0;  // -1: a number (float or int); -2: user type 25

struct V2 {
    float x, y;
};
struct V3 {
    float x, y, z;
};

// The family's check of g_checkType's kind on parameter 0.
bool CheckKind(gmThread* t) {
    int i;
    float f;
    const char* s;
    gmTableObject* table;
    gmFunctionObject* function;
    V2 v2;
    V3 v3;
    // The two negative selectors stand for checks that have no single GM_ type constant to switch
    // on.
    switch (g_checkType) {
        case -1: return gmCheckNumber(t, 0, &f);
        case -2: return gmCheckParam(t, 0, 25);  // no native type has this id: checked, not read
        case GM_INT: return gmCheckInt(t, 0, &i);
        case GM_FLOAT: return gmCheckFloat(t, 0, &f);
        case GM_STRING: return gmCheckString(t, 0, &s);
        case GM_TABLE: return gmCheckTable(t, 0, &table);
        case GM_FUNCTION: return gmCheckFunction(t, 0, &function);
        case GM_VEC2: return gmCheckV2(t, 0, &v2);
        case GM_VEC3: return gmCheckV3(t, 0, &v3);
        default: return false;
    }
}

// The count is checked first, so `Check()` reports the missing parameter and never reaches the
// type check. The pushed 1 only gives the script's `r` a value on success.
int CheckOne(gmThread* t) {
    if (!gmCheckNumParams(t, 1) || !CheckKind(t)) return GM_EXCEPTION;
    t->PushInt(1);
    return GM_OK;
}

TEST(BindingChecks, MessagesOfEveryKind) {
    struct Case {
        int type;
        const char* call;
        const char* message;  // empty: accepted
    } cases[] = {
        {GM_INT, "Check()", "expecting 1 param(s)"},
        {GM_INT, "Check(2.5)", "expecting param 0 as int"},
        {GM_INT, "Check(2)", ""},
        {GM_FLOAT, "Check(5)", "expecting param 0 as float"},
        {GM_FLOAT, "Check(5.0)", ""},
        {-1, "Check(5)", ""},
        {-1, "Check(\"5\")", "expecting param 0 as float or int"},
        {GM_STRING, "Check(1)", "expecting param 0 as string"},
        {GM_TABLE, "Check(1)", "expecting param 0 as table"},
        {GM_FUNCTION, "Check(1)", "expecting param 0 as function"},
        {GM_VEC2, "Check(1)", "expecting param 0 as vec2"},
        {GM_VEC3, "Check(1)", "expecting param 0 as vec3"},
        {-2, "Check({})", "expecting param 0 as user type 25"},
    };
    for (const Case& c : cases) {
        // A fresh machine for each case keeps the log and the globals of one failure out of the
        // next.
        gmMachine m;
        gmFunctionEntry entry = {"Check", CheckOne, nullptr};
        m.AddLibrary(nullptr, &entry, 1);
        g_checkType = c.type;
        // A failed check ends the script inside the call, so `print` runs only for accepted
        // values. What it prints is not expected in the log, which must then be empty.
        m.RunText((std::string("r = ") + c.call + "; print(r);").c_str());
        std::string log = TakeLog(m);
        if (*c.message) {
            // rfind with position 0 is a starts-with test: the check's message must come first and
            // end its line, ahead of the machine's call stack.
            EXPECT_EQ(log.rfind(std::string(c.message) + "\r\n", 0), 0u) << c.call << ": " << log;
            EXPECT_NE(log.find("callstack.."), std::string::npos) << c.call;
        } else {
            EXPECT_EQ(log, "") << c.call;
        }
    }
}

// How ReadOpt hands its outcome to the test, because the script sees neither the value nor the
// failure.
float g_read;
bool g_readOk;

// Returns GM_OK even when the read fails, so a wrong type shows only in g_readOk and the log stays
// empty. It reads parameter 1, the second one, which is why the scripts pass a leading 1 as
// filler.
int ReadOpt(gmThread* t) {
    g_readOk = gmOptFloat(t, 1, &g_read, 9.0f);
    return GM_OK;
}

TEST(BindingReaders, OptionalFloats) {
    gmMachine m;
    gmFunctionEntry entries[] = {{"Opt", ReadOpt, nullptr}};
    m.AddLibrary(nullptr, entries, 1);
    struct Case {
        const char* call;
        bool ok;
        float value;  // when read
    } cases[] = {
        {"Opt(1)", true, 9},
        {"Opt(1, 2.5)", true, 2.5f},
        {"Opt(1, 2)", false, 0},  // a float only
    };
    for (const Case& c : cases) {
        // A value no case expects, so a read that reports success without writing is caught
        // instead of passing on the previous case's number.
        g_read = -1.0f;
        m.RunText((std::string(c.call) + ";").c_str());
        EXPECT_EQ(g_readOk, c.ok) << c.call;
        if (c.ok) {
            EXPECT_EQ(g_read, c.value) << c.call;
        }
        EXPECT_EQ(TakeLog(m), "") << c.call;
    }
}

// An engine object shared between scripts and engine code.
struct Thing : velm::HandledObj<Thing> {
    // Counts across all machines. The tests compare it with absolute numbers, so no Thing may
    // survive the test that made it.
    static int s_alive;
    Thing() { ++s_alive; }
    ~Thing() { --s_alive; }
    int m_value = 7;
};
int Thing::s_alive = 0;
// Outlives any machine a test creates. Whoever fills it must Reset it, or the object leaks into
// the next test's counts.
StrongHandle<Thing> g_kept;

int NewThing(gmThread* t) {
    velm::PushEngineObject(t, new Thing());
    return GM_OK;
}
// A null self gives GM_EXCEPTION with no message of its own, unlike Keep, whose gmCheckUser logs
// what it expected.
int ThingValue(gmThread* t) {
    Thing* self = gmSelf<Thing>(t);
    if (!self) return GM_EXCEPTION;
    t->PushInt(self->m_value);
    return GM_OK;
}
int Keep(gmThread* t) {
    Thing* thing;
    if (!gmCheckUser(t, 0, &thing)) return GM_EXCEPTION;
    // The handle takes its own reference, so the object no longer depends on the script's user
    // object.
    g_kept = thing;
    return GM_OK;
}

const gmFunctionEntry kThingMethods[] = {{"Value", ThingValue, nullptr}};
const velm::EngineType kThingType = {"Thing", NewThing, kThingMethods, gmCountOf(kThingMethods)};
const gmFunctionEntry kKeep[] = {{"Keep", Keep, nullptr}};

// Needed on each machine before its scripts run, and again after a Reset. Type ids are handed out
// in order of registration, so calling this before or after RegisterGadget decides which type gets
// 9.
void RegisterThing(gmMachine& m) {
    velm::RegisterEngineType<Thing>(&m, kThingType);
    gmAddLibrary(&m, nullptr, kKeep);
}

TEST(BindingLifeCycle, DroppedObjectGoesAtFullCollection) {
    gmMachine m;
    RegisterThing(m);
    EXPECT_EQ(gmTypeId<Thing>(&m), 9);  // host types start after "gmState"
    m.RunText("t = Thing(); print(t.Value()); t = null;");
    // Setting `t` to null only drops the reference; the native object lives on until the
    // collection below.
    EXPECT_EQ(Thing::s_alive, 1);
    m.FullCollect();
    EXPECT_EQ(Thing::s_alive, 0);
    EXPECT_EQ(TakeLog(m), "");
}

TEST(BindingLifeCycle, StrongHandleKeepsTheEngineObject) {
    {
        gmMachine m;
        RegisterThing(m);
        m.RunText("Keep(Thing());");
        m.FullCollect();
        EXPECT_EQ(Thing::s_alive, 1);
        // The script's user object was collected, which leaves g_kept as the one holder.
        EXPECT_EQ(g_kept->m_refCount, 1);
    }
    EXPECT_EQ(Thing::s_alive, 1);  // the machine is gone, the engine's handle is not
    g_kept.Reset();
    EXPECT_EQ(Thing::s_alive, 0);
}

TEST(BindingLifeCycle, MethodOnAnotherValueFailsCleanly) {
    gmMachine m;
    RegisterThing(m);
    // Carries Thing's method over to a table and calls it there, so gmSelf finds no Thing and the
    // call fails.
    m.RunText("f = Thing().Value; x = {}; x.f = f; x.f();");
    std::string log = TakeLog(m);
    EXPECT_NE(log.find("callstack.."), std::string::npos) << log;
    m.RunText("Keep(5);");
    EXPECT_NE(TakeLog(m).find("expecting param 0 as user type 9"), std::string::npos);
}

TEST(BindingLifeCycle, TypeIdsRestartAfterReset) {
    gmMachine m;
    RegisterThing(m);
    int first = gmTypeId<Thing>(&m);
    m.RunText("keep = Thing();");
    m.Reset();
    // No full collection was asked for, so releasing the object falls to Reset.
    EXPECT_EQ(Thing::s_alive, 0);  // the reset released the engine object
    RegisterThing(m);
    EXPECT_EQ(gmTypeId<Thing>(&m), first);
}

// A second engine type: no constructor global (MakeGadget hands them out),
// a method and a data member read through its "getdot" operator.
struct Gadget : velm::HandledObj<Gadget> {
    static int s_alive;
    Gadget() { ++s_alive; }
    ~Gadget() { --s_alive; }
    int m_size = 3;
};
int Gadget::s_alive = 0;

int MakeGadget(gmThread* t) {
    velm::PushEngineObject(t, new Gadget());
    return GM_OK;
}
// Receives its Gadget ready-made: the gmMethod wrapper in the table below fetches it, where
// ThingValue calls gmSelf by hand.
int GadgetSize(gmThread* t, Gadget* gadget) {
    t->PushInt(gadget->m_size);
    return GM_OK;
}
// operands[0] is the object on entry and the result on return, so the gadget must be fetched
// before anything is written there. The type of the name is tested before GetStringObject is used,
// and any name but `size` reads as null.
void GadgetGetDot(gmThread* t, gmVariable* operands) {
    const Gadget* gadget = gmUserValue<Gadget>(t, operands[0]);
    const gmVariable& name = operands[1];
    if (gadget && name.m_type == GM_STRING && std::string(name.GetStringObject()->GetString()) == "size")
        operands[0].SetInt(gadget->m_size);
    else
        operands[0].SetNull();
}

const gmFunctionEntry kGadgetMethods[] = {{"Size", gmMethod<Gadget, GadgetSize>, nullptr}};
const gmOperatorEntry kGadgetOperators[] = {{GM_OP_GETDOT, GadgetGetDot}};
// The null in the constructor's place is what keeps a global named Gadget from appearing.
const velm::EngineType kGadgetType = {
    "Gadget", nullptr, kGadgetMethods, gmCountOf(kGadgetMethods), kGadgetOperators, gmCountOf(kGadgetOperators),
};
const gmFunctionEntry kMakeGadget[] = {{"MakeGadget", MakeGadget, nullptr}};

void RegisterGadget(gmMachine& m) {
    velm::RegisterEngineType<Gadget>(&m, kGadgetType);
    gmAddLibrary(&m, nullptr, kMakeGadget);
}

int GlobalInt(gmMachine& m, const char* name) {
    const gmVariable v = m.GetGlobal(name);
    EXPECT_EQ(v.m_type, GM_INT) << name;
    return v.m_int;
}

TEST(BindingToolkit, EngineTypeFromATable) {
    gmMachine m;
    RegisterThing(m);
    RegisterGadget(m);
    EXPECT_EQ(gmTypeId<Gadget>(&m), 10);
    EXPECT_EQ(m.GetGlobal("Gadget").m_type, GM_NULL);  // no constructor global
    m.RunText("global g = MakeGadget(); global id = typeId(g); global size = g.Size(); global field = g.size;"
              "MakeGadget();");
    EXPECT_EQ(TakeLog(m), "");
    EXPECT_EQ(GlobalInt(m, "id"), 10);
    EXPECT_EQ(GlobalInt(m, "size"), 3);
    EXPECT_EQ(GlobalInt(m, "field"), 3);
    // The dropped one goes at the next full collection; the one a global
    // holds stays, and goes with its last reference.
    EXPECT_EQ(Gadget::s_alive, 2);
    m.FullCollect();
    EXPECT_EQ(Gadget::s_alive, 1);
    // A second holder beside the user object in global `g`, hence a count of 2. Once the global is
    // cleared and collected the count is 1, and the Reset destroys the gadget.
    StrongHandle<Gadget> held(static_cast<Gadget*>(m.GetGlobal("g").GetUserObject()->m_user));
    EXPECT_EQ(held->m_refCount, 2);
    m.SetGlobal("g", gmVariable::Null());
    m.FullCollect();
    EXPECT_EQ(Gadget::s_alive, 1);
    EXPECT_EQ(held->m_refCount, 1);
    held.Reset();
    EXPECT_EQ(Gadget::s_alive, 0);
}

TEST(BindingToolkit, EachMachineKeepsItsOwnTypeIds) {
    // The two machines register the same types in opposite order, so Thing is 9 on one and 10 on
    // the other. An id remembered per C++ type instead of per machine would fail here.
    gmMachine first, second;
    RegisterThing(first);
    RegisterGadget(first);
    RegisterGadget(second);
    RegisterThing(second);
    EXPECT_EQ(gmTypeId<Thing>(&first), 9);
    EXPECT_EQ(gmTypeId<Thing>(&second), 10);
    EXPECT_EQ(gmTypeId<Gadget>(&second), 9);
    for (gmMachine* m : {&first, &second}) {
        SCOPED_TRACE(m == &first ? "first" : "second");
        m->RunText("t = Thing(); global id = typeId(t); global value = t.Value(); Keep(t);"
                   "global size = MakeGadget().Size();");
        EXPECT_EQ(TakeLog(*m), "");
        EXPECT_EQ(GlobalInt(*m, "id"), gmTypeId<Thing>(m));
        EXPECT_EQ(GlobalInt(*m, "value"), 7);
        EXPECT_EQ(GlobalInt(*m, "size"), 3);
        ASSERT_TRUE(g_kept);
        // Emptied before the next round, so that the assertion above proves this machine's Keep
        // worked and not the previous one's.
        g_kept.Reset();
        m->RunText("Keep(MakeGadget());");
        const std::string expected = "expecting param 0 as user type " + std::to_string(gmTypeId<Thing>(m));
        EXPECT_EQ(TakeLog(*m).rfind(expected + "\r\n", 0), 0u);
    }
}

TEST(BindingToolkit, MethodOnAValueOfAnotherTypeFailsWithoutAMessage) {
    gmMachine m;
    RegisterThing(m);
    RegisterGadget(m);
    const char* const calls[] = {
        "global f = Thing().Value; g = MakeGadget(); g:f();",  // another engine type
        "global f = Thing().Value; x = {}; x:f();",             // a table
        "global f = MakeGadget().Size; f();",                   // null
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        // The added assignment runs only if the bad call did not stop the script, so a null
        // `reached` shows that it did.
        m.RunText((std::string(call) + " global reached = 1;").c_str());
        ASSERT_FALSE(m.GetLog().empty());
        // Only the machine's own report: a line end, then the location.
        EXPECT_EQ(m.GetLog()[0].rfind("\r\n", 0), 0u) << m.GetLog()[0];
        EXPECT_EQ(m.GetGlobal("reached").m_type, GM_NULL);
        m.ClearLog();
    }
}

// A plain pointer that holds no reference; the test keeps the object alive through a handle while
// a script uses it.
Gadget* g_shared = nullptr;
int PushShared(gmThread* t) {
    velm::PushEngineObject(t, g_shared);
    return GM_OK;
}

TEST(BindingToolkit, PushOnAMachineWithoutTheTypeGivesNull) {
    gmMachine m;
    const gmFunctionEntry push[] = {{"PushShared", PushShared, nullptr}};
    gmAddLibrary(&m, nullptr, kMakeGadget);  // the type itself is not registered
    gmAddLibrary(&m, nullptr, push);
    m.RunText("global g = MakeGadget();");
    // Pushing an unregistered type is not a script error: the script simply gets null.
    EXPECT_EQ(TakeLog(m), "");
    EXPECT_EQ(m.GetGlobal("g").m_type, GM_NULL);
    EXPECT_EQ(Gadget::s_alive, 0);  // nobody held the new object
    // An object engine code holds keeps its count.
    StrongHandle<Gadget> held(new Gadget());
    // Unlike the new gadget above, this one has a holder, so the failed push must leave its count
    // at 1 and not destroy it.
    g_shared = held.Get();
    m.RunText("global s = PushShared();");
    EXPECT_EQ(m.GetGlobal("s").m_type, GM_NULL);
    EXPECT_EQ(held->m_refCount, 1);
    g_shared = nullptr;
}

// An engine object that keeps native memory alive: its type tells the
// collector through NativeBytes.
struct Heavy : velm::HandledObj<Heavy> {
    static int s_alive;
    Heavy() { ++s_alive; }
    ~Heavy() { --s_alive; }
    // Having this member is what makes HasNativeBytes true for the type, as the static_asserts
    // below check.
    size_t NativeBytes() const { return m_bytes; }
    // 3 << 20 is 3 MB. It can change during a test: GrowHeavy doubles it to 6 MB.
    size_t m_bytes = 3 << 20;
};
int Heavy::s_alive = 0;
StrongHandle<Heavy> g_heavyKept;  // what engine code holds

int NewHeavy(gmThread* t) {
    velm::PushEngineObject(t, new Heavy());
    return GM_OK;
}
// A new user object for the native object the engine keeps, as a getter
// hands out a part it shares (an Fbo's colour texture).
int KeptHeavy(gmThread* t) {
    // Each call makes another user object over the same native one, so its bytes must be counted
    // once however many there are.
    velm::PushEngineObject(t, g_heavyKept.Get());
    return GM_OK;
}
int KeepHeavy(gmThread*, Heavy* heavy) {
    g_heavyKept = heavy;
    return GM_OK;
}
// Changes the size without telling the machine, so the total stays stale until a full collection
// measures the object again.
int GrowHeavy(gmThread*, Heavy* heavy) {
    heavy->m_bytes *= 2;
    return GM_OK;
}
const gmFunctionEntry kHeavyMethods[] = {{"Keep", gmMethod<Heavy, KeepHeavy>, nullptr},
                                         {"Grow", gmMethod<Heavy, GrowHeavy>, nullptr}};
const velm::EngineType kHeavyType = {"Heavy", NewHeavy, kHeavyMethods, gmCountOf(kHeavyMethods)};
const gmFunctionEntry kKeptHeavy[] = {{"KeptHeavy", KeptHeavy, nullptr}};

void RegisterHeavy(gmMachine& m) {
    velm::RegisterEngineType<Heavy>(&m, kHeavyType);
    gmAddLibrary(&m, nullptr, kKeptHeavy);
}

static_assert(velm::HasNativeBytes<Heavy>::value, "Heavy reports native memory");
static_assert(!velm::HasNativeBytes<Thing>::value, "Thing has none");

// Scripts on one machine, with its native total (MB) and the live Heavy
// objects after each.
TEST(BindingNativeMemory, CountedWhileScriptsHoldIt) {
    constexpr size_t kMB = size_t(1) << 20;
    // The steps build on each other. `a` and the kept object make 3 + 3 = 6 MB, although b, c and
    // d all share the latter. When those are gone, only `a` counts: 3 MB with 2 alive. `e` brings
    // the kept object back, 6 MB, and after Grow the next collection finds 3 + 6 = 9. With both
    // dropped the total is 0, while the engine's handle keeps 1 alive.
    struct Step {
        const char* script;  // "" runs a full collection; "reset" resets the machine
        size_t mb;
        int alive;
    } steps[] = {
        {"global a = Heavy();", 3, 1},
        {"global t = Thing();", 3, 1},  // a type without native memory counts nothing
        {"global b = Heavy(); b.Keep(); global c = KeptHeavy(); global d = KeptHeavy();", 6, 2},
        {"global b = null; global c = null;", 6, 2},
        {"", 6, 2},  // d still holds what b held
        {"global d = null;", 6, 2},
        {"", 3, 2},  // only the engine holds it now: not the collector's to free
        {"global e = KeptHeavy(); e.Grow();", 6, 2},
        {"", 9, 2},  // the collector measured it again
        {"global a = null; global e = null;", 9, 2},
        {"", 0, 1},
        {"global f = Heavy(); global g = KeptHeavy();", 9, 2},
        {"reset", 0, 1},
    };
    gmMachine m;
    RegisterThing(m);
    RegisterHeavy(m);
    for (const Step& s : steps) {
        const std::string script = s.script;
        if (script.empty()) {
            m.FullCollect();
        } else if (script == "reset") {
            // A reset forgets the registered types, so they are registered again to leave the
            // machine usable for a later step.
            m.Reset();
            RegisterThing(m);
            RegisterHeavy(m);
        } else {
            m.RunText(s.script);
        }
        EXPECT_EQ(TakeLog(m), "") << s.script;
        EXPECT_EQ(gmNativeMemory(&m), s.mb * kMB) << s.script;
        EXPECT_EQ(Heavy::s_alive, s.alive) << s.script;
    }
    // The engine's handle survived the reset and is the last holder, so releasing it must bring
    // the count to 0.
    g_heavyKept.Reset();
    EXPECT_EQ(Heavy::s_alive, 0);
}

}  // namespace
