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

int g_checkType = 0;

int CheckOne(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 1);
    switch (g_checkType) {
        case -1: GM_CHECK_PARAM(t, 0, GM_FLOAT_OR_INT); break;
        case -2: GM_CHECK_PARAM(t, 0, 25); break;
        default: GM_CHECK_PARAM(t, 0, g_checkType); break;
    }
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
        gmMachine m;
        gmFunctionEntry entry = {"Check", CheckOne, nullptr};
        m.AddLibrary(nullptr, &entry, 1);
        g_checkType = c.type;
        m.RunText((std::string("r = ") + c.call + "; print(r);").c_str());
        std::string log = TakeLog(m);
        if (*c.message) {
            EXPECT_EQ(log.rfind(std::string(c.message) + "\r\n", 0), 0u) << c.call << ": " << log;
            EXPECT_NE(log.find("callstack.."), std::string::npos) << c.call;
        } else {
            EXPECT_EQ(log, "") << c.call;
        }
    }
}

float g_read[3];
bool g_readOk;

int ReadV2(gmThread* t) {
    g_readOk = velm::ReadV2Param(t, g_read);
    return GM_OK;
}
int ReadV3(gmThread* t) {
    g_readOk = velm::ReadV3Param(t, g_read);
    return GM_OK;
}
int ReadOpt(gmThread* t) {
    g_readOk = velm::ReadOptionalFloatParam(t, 1, g_read, 9.0f);
    return GM_OK;
}

TEST(BindingReaders, VectorsAndOptionalFloats) {
    gmMachine m;
    gmFunctionEntry entries[] = {{"R2", ReadV2, nullptr}, {"R3", ReadV3, nullptr}, {"Opt", ReadOpt, nullptr}};
    m.AddLibrary(nullptr, entries, 3);
    // v2/v3 values are made from a table field here: the math library is not
    // part of this test machine, so the script builds them through a native.
    struct Case {
        const char* call;
        bool ok;
        float a, b, c;
    } cases[] = {
        {"R2()", true, 0, 0, 0},
        {"R2(1)", false, 0, 0, 0},
        {"R3()", true, 0, 0, 0},
        {"R3(\"x\")", false, 0, 0, 0},
        {"Opt(1)", true, 9, 0, 0},
        {"Opt(1, 2.5)", true, 2.5f, 0, 0},
        {"Opt(1, 2)", false, 9, 0, 0},
    };
    for (const Case& c : cases) {
        g_read[0] = g_read[1] = g_read[2] = -1.0f;
        m.RunText((std::string(c.call) + ";").c_str());
        EXPECT_EQ(g_readOk, c.ok) << c.call;
        EXPECT_EQ(g_read[0], c.a) << c.call;
        if (std::string(c.call).rfind("Opt", 0) != 0) {
            EXPECT_EQ(g_read[1], c.b) << c.call;
        }
        EXPECT_EQ(TakeLog(m), "") << c.call;
    }
    // A real vector value, pushed by a native of the test.
    gmFunctionEntry make = {"MakeV3", [](gmThread* t) {
                                t->PushV3(1, 2, 3);
                                return int(GM_OK);
                            }, nullptr};
    m.AddLibrary(nullptr, &make, 1);
    m.RunText("R3(MakeV3());");
    EXPECT_TRUE(g_readOk);
    EXPECT_EQ(g_read[2], 3.0f);
}

// An engine object shared between scripts and engine code.
struct Thing : velm::HandledObj<Thing> {
    static int s_alive;
    Thing() { ++s_alive; }
    ~Thing() { --s_alive; }
    int m_value = 7;
};
int Thing::s_alive = 0;
StrongHandle<Thing> g_kept;

int NewThing(gmThread* t) {
    velm::PushEngineObject(t, new Thing());
    return GM_OK;
}
int ThingValue(gmThread* t) {
    Thing* self = velm::Self<Thing>(t);
    if (!self) return GM_EXCEPTION;
    t->PushInt(self->m_value);
    return GM_OK;
}
int Keep(gmThread* t) {
    if (!velm::CheckUserParam<Thing>(t, 0)) return GM_EXCEPTION;
    g_kept = velm::UserParam<Thing>(t, 0);
    return GM_OK;
}

const gmFunctionEntry kThingMethods[] = {{"Value", ThingValue, nullptr}};
const velm::EngineType kThingType = {"Thing", NewThing, kThingMethods, gmCountOf(kThingMethods)};
const gmFunctionEntry kKeep[] = {{"Keep", Keep, nullptr}};

void RegisterThing(gmMachine& m) {
    velm::RegisterEngineType<Thing>(&m, kThingType);
    gmAddLibrary(&m, nullptr, kKeep);
}

TEST(BindingLifeCycle, DroppedObjectGoesAtFullCollection) {
    gmMachine m;
    RegisterThing(m);
    EXPECT_EQ(velm::TypeIdOf<Thing>(&m), 9);  // host types start after "gmState"
    m.RunText("t = Thing(); print(t.Value()); t = null;");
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
        EXPECT_EQ(g_kept->m_refCount, 1);
    }
    EXPECT_EQ(Thing::s_alive, 1);  // the machine is gone, the engine's handle is not
    g_kept.Reset();
    EXPECT_EQ(Thing::s_alive, 0);
}

TEST(BindingLifeCycle, MethodOnAnotherValueFailsCleanly) {
    gmMachine m;
    RegisterThing(m);
    m.RunText("f = Thing().Value; x = {}; x.f = f; x.f();");
    std::string log = TakeLog(m);
    EXPECT_NE(log.find("callstack.."), std::string::npos) << log;
    m.RunText("Keep(5);");
    EXPECT_NE(TakeLog(m).find("expecting param 0 as user type 9"), std::string::npos);
}

TEST(BindingLifeCycle, TypeIdsRestartAfterReset) {
    gmMachine m;
    RegisterThing(m);
    int first = velm::TypeIdOf<Thing>(&m);
    m.RunText("keep = Thing();");
    m.Reset();
    EXPECT_EQ(Thing::s_alive, 0);  // the reset released the engine object
    RegisterThing(m);
    EXPECT_EQ(velm::TypeIdOf<Thing>(&m), first);
}

}  // namespace
