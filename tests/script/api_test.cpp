// The embedding API (script/api.h): the argument checks and their messages,
// the float-to-int helpers, user types registered from a table with ids kept
// per machine, and the random generator of each machine.
#include "script/api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "script/lib/standard_libs.h"
#include "script/machine.h"

namespace {

// Runs short scripts that call native functions defined here, then reads the outcome back from
// script globals and from the machine's log. A test first registers libraries and types, in an
// order that fixes the type ids it expects, then runs a script, empties the log and compares.
// Emptying matters because one machine often serves a whole table of cases. Two pieces of state
// are shared by the program: the kind that Check() is to demand, set before the script runs, and
// the count of living Box objects, which shows when the collector has destroyed them.
std::string TakeLog(gmMachine& a_machine) {
  std::string all;
  for (const std::string& e : a_machine.GetLog()) all += e;
  a_machine.ClearLog();
  return all;
}

// The script of a case runs to its end or to its first error.
void RunScript(gmMachine& a_machine, const std::string& a_text) {
  // A script that stops on a run-time error still gives 0 here, as the one calling Fail() does;
  // such errors show up just in the log, so callers look there. A failed ASSERT leaves this
  // helper, not the calling test.
  ASSERT_EQ(a_machine.RunText(a_text.c_str()), 0) << a_text;
}

// A global of another type is reported as a failure, but the test carries on with whatever m_int
// holds.
int GlobalInt(gmMachine& a_machine, const char* a_name) {
  const gmVariable v = a_machine.GetGlobal(a_name);
  EXPECT_EQ(v.m_type, GM_INT) << a_name;
  return v.m_int;
}

// ----------------------------------------------------------------- checks

// Two native types of the test.
struct Box {
  // Shared by the tests of the program, so the exact counts expected below hold only once the
  // boxes of earlier machines have been destroyed.
  static int s_alive;
  int m_value = 7;
  Box() { ++s_alive; }
  ~Box() { --s_alive; }
};
int Box::s_alive = 0;
struct Bag {};

// Any struct with float x, y (and z) is read as a vector.
struct Vec2 {
  float x, y;
};
struct Vec3 {
  float x, y, z;
};

int g_expected = GM_INT;  // what Check() expects of its parameter 0: GM_USER is a Box

// The required check of g_expected's kind; another id is checked without a read.
bool CheckExpected(gmThread* a_thread) {
  switch (g_expected) {
    case GM_INT: {
      // The value read is dropped in each of these cases; the test looks at the verdict and the
      // message.
      int v;
      return gmCheckInt(a_thread, 0, &v);
    }
    case GM_FLOAT: {
      float v;
      return gmCheckFloat(a_thread, 0, &v);
    }
    case GM_FLOAT_OR_INT: {
      float v;
      return gmCheckNumber(a_thread, 0, &v);
    }
    case GM_STRING: {
      const char* v;
      return gmCheckString(a_thread, 0, &v);
    }
    case GM_TABLE: {
      gmTableObject* v;
      return gmCheckTable(a_thread, 0, &v);
    }
    case GM_FUNCTION: {
      gmFunctionObject* v;
      return gmCheckFunction(a_thread, 0, &v);
    }
    case GM_VEC2: {
      Vec2 v;
      return gmCheckV2(a_thread, 0, &v);
    }
    case GM_VEC3: {
      Vec3 v;
      return gmCheckV3(a_thread, 0, &v);
    }
    case GM_USER: {
      Box* v;
      return gmCheckUser(a_thread, 0, &v);
    }
    // The case with id 25 lands here: the int 1 is refused and the message names the number, since
    // there is no native type to go by.
    default: return gmCheckParam(a_thread, 0, g_expected);
  }
}

// The count is checked first, and the short circuit keeps the second check from adding its own
// message: Check() logs "expecting 1 param(s)" alone. On failure the exception stops the script
// before it assigns r; on success r becomes 1.
int Check(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1) || !CheckExpected(a_thread)) return GM_EXCEPTION;
  a_thread->PushInt(1);
  return GM_OK;
}

// The type must already be registered on the calling machine, since the new value carries that
// machine's id for Box. From here on the object belongs to the script value, and Delete<Box> frees
// it.
int NewBox(gmThread* a_thread) {
  gmPushNewUser(a_thread, new Box);
  return GM_OK;
}
int NewBag(gmThread* a_thread) {
  gmPushNewUser(a_thread, new Bag);
  return GM_OK;
}
// Reached through gmMethod, which turns the script's "this" into a Box first; when "this" is
// something else the call fails and this body does not run.
int BoxGet(gmThread* a_thread, Box* a_box) {
  a_thread->PushInt(a_box->m_value);
  return GM_OK;
}
// Reads the "value" member: null for any other member or another type.
void BoxGetDot(gmThread* a_thread, gmVariable* a_operands) {
  const Box* box = gmUserValue<Box>(a_thread, a_operands[0]);
  const gmVariable& name = a_operands[1];
  const bool isValue =
      name.m_type == GM_STRING && std::string(name.GetStringObject()->GetString()) == "value";
  // The result overwrites operand 0, the object itself, so the box has to be fetched before this
  // point.
  if (box && isValue) {
    a_operands[0].SetInt(box->m_value);
  } else {
    a_operands[0].SetNull();
  }
}
// m_user carries no type, so each type definition names its own instance; the cast is what makes
// the right destructor run and Box::s_alive go down. Clearing the pointer keeps the script object
// from referring to freed memory.
template <class T>
void Delete(gmMachine*, gmUserObject* a_object) {
  delete static_cast<T*>(a_object->m_user);
  a_object->m_user = nullptr;
}

const gmFunctionEntry kBoxMethods[] = {{"Get", gmMethod<Box, BoxGet>, nullptr}};
const gmOperatorEntry kBoxOperators[] = {{GM_OP_GETDOT, BoxGetDot}};
const gmUserTypeDef kBoxType = {
    "Box", NewBox, kBoxMethods, gmCountOf(kBoxMethods), kBoxOperators, gmCountOf(kBoxOperators),
    nullptr, Delete<Box>, nullptr,
};
const gmUserTypeDef kBagType = {"Bag", NewBag, nullptr, 0, nullptr, 0, nullptr, Delete<Bag>, nullptr};
// A type without a constructor global.
const gmUserTypeDef kLooseType = {"Loose", nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr};
struct Loose {};

// Added with a null library name, which makes Check a plain global function for scripts.
const gmFunctionEntry kCheck[] = {{"Check", Check, nullptr}};

TEST(ApiChecks, MessagesOfEveryKind) {
  // Each kind is tried with a fitting argument and with a near miss, such as 2 against 2.0 or v2
  // against v3. An int is refused where a float is required, and accepted just by the check for
  // either.
  struct Case {
    int expected;
    const char* argument;  // empty: no argument at all
    const char* message;   // empty: accepted
  } cases[] = {
      {GM_INT, "", "expecting 1 param(s)"},
      {GM_INT, "2", ""},
      {GM_INT, "2.0", "expecting param 0 as int"},
      {GM_FLOAT, "2.0", ""},
      {GM_FLOAT, "2", "expecting param 0 as float"},
      {GM_FLOAT_OR_INT, "2", ""},
      {GM_FLOAT_OR_INT, "2.5", ""},
      {GM_FLOAT_OR_INT, "\"2\"", "expecting param 0 as float or int"},
      {GM_FLOAT_OR_INT, "null", "expecting param 0 as float or int"},
      {GM_STRING, "\"s\"", ""},
      {GM_STRING, "1", "expecting param 0 as string"},
      {GM_TABLE, "{}", ""},
      {GM_TABLE, "1", "expecting param 0 as table"},
      {GM_FUNCTION, "function() {}", ""},
      {GM_FUNCTION, "{}", "expecting param 0 as function"},
      {GM_VEC2, "v2(1, 2)", ""},
      {GM_VEC2, "v3(1, 2, 3)", "expecting param 0 as vec2"},
      {GM_VEC3, "v3(1, 2, 3)", ""},
      {GM_VEC3, "v2(1, 2)", "expecting param 0 as vec3"},
      {25, "1", "expecting param 0 as user type 25"},
      // A user parameter by its native type: the id is this machine's.
      {GM_USER, "Box()", ""},
      {GM_USER, "Bag()", "expecting param 0 as user type 14"},
  };
  gmMachine m;
  // The order of these registrations decides the ids, and the last case expects Box's id 14 in its
  // message; registering another type before Box would shift it.
  gmRegisterStandardLibraries(&m);  // v2, v3; user types 9 to 12
  gmRegisterUserType<Bag>(&m, kBagType);  // 13
  gmRegisterUserType<Box>(&m, kBoxType);  // 14
  gmAddLibrary(&m, nullptr, kCheck);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    g_expected = c.expected;
    // The argument is pasted in as source text: "2" runs "global r = Check(2);", and the empty one
    // runs "Check()" with no parameter.
    RunScript(m, std::string("global r = Check(") + c.argument + ");");
    const std::string log = TakeLog(m);
    if (*c.message) {
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // log begins with the message. The machine's own report with the call stack follows it.
      EXPECT_EQ(log.rfind(std::string(c.message) + "\r\n", 0), 0u) << log;
      EXPECT_NE(log.find("callstack.."), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
      EXPECT_EQ(GlobalInt(m, "r"), 1);
    }
    // Without this a 1 left by an earlier case could pass for the result of a later one that
    // assigned nothing.
    m.SetGlobal("r", gmVariable::Null());
  }
}

// The script passes the type id as its argument; the 0 given to gmParamError is just the parameter
// index to be named in the message.
int ReportAsParam0(gmThread* a_thread) {
  gmParamError(a_thread, 0, a_thread->ParamInt(0));
  return GM_EXCEPTION;
}

TEST(ApiChecks, ParamErrorWritesTheMessageAlone) {
  gmMachine m;
  const gmFunctionEntry report[] = {{"Report", ReportAsParam0, nullptr}};
  gmAddLibrary(&m, nullptr, report);
  // The three shapes of the message: a kind with a name of its own, the pair of number kinds, and
  // an id that is written as a number.
  const struct {
    int type;
    const char* message;
  } cases[] = {
      {GM_VEC2, "expecting param 0 as vec2\r\n"},
      {GM_FLOAT_OR_INT, "expecting param 0 as float or int\r\n"},
      {30, "expecting param 0 as user type 30\r\n"},
  };
  for (const auto& c : cases) {
    RunScript(m, "Report(" + std::to_string(c.type) + ");");
    ASSERT_FALSE(m.GetLog().empty());
    // The first log entry is compared whole, so the message with its line end must form an entry
    // by itself, apart from what the machine adds after the exception.
    EXPECT_EQ(m.GetLog()[0], c.message);
    m.ClearLog();
  }
}

// ----------------------------------------------------------------- family
//
// Each native of the table reads one parameter with one member of the family
// and returns what it read as text ("false" when the member gave false), so
// that the log holds only what the family itself wrote.

std::string Shown(int a_v) { return "int " + std::to_string(a_v); }
// Nine significant digits tell any two floats apart. With plain %g, 16777216 would come out as
// 1.67772e+07 and the rounding case could not be seen.
std::string Shown(float a_v) {
  char text[64];
  std::snprintf(text, sizeof text, "float %.9g", double(a_v));
  return text;
}
std::string Shown(const char* a_v) { return a_v ? std::string("string ") + a_v : "null"; }
// Built from the stored length, not from the terminator, and shows that length too: "ab" becomes
// "string ab of 2".
std::string Shown(gmStringObject* a_v) {
  if (!a_v) return "null";
  return "string " + std::string(a_v->GetString(), size_t(a_v->GetLength())) + " of " +
         std::to_string(a_v->GetLength());
}
std::string Shown(gmTableObject* a_v) { return "table of " + std::to_string(a_v->Count()); }
std::string Shown(gmFunctionObject*) { return "function"; }
std::string Shown(const Vec2& a_v) {
  char text[96];
  std::snprintf(text, sizeof text, "v2 %g %g", double(a_v.x), double(a_v.y));
  return text;
}
std::string Shown(const Vec3& a_v) {
  char text[128];
  std::snprintf(text, sizeof text, "v3 %g %g %g", double(a_v.x), double(a_v.y), double(a_v.z));
  return text;
}
std::string Shown(Box* a_v) { return "box " + std::to_string(a_v->m_value); }

// The value is formatted only when the read succeeded. After a failure a pointer such as Box* may
// still be null, and Shown would follow it. GM_OK is returned either way, so the script goes on
// and no call stack joins the log. The temporary string lives until the push has returned.
template <class T>
int PushRead(gmThread* a_thread, bool a_ok, const T& a_value) {
  a_thread->PushNewString(a_ok ? Shown(a_value).c_str() : "false");
  return GM_OK;
}

// Required: parameter I read into a T.
template <class T, bool (*F)(gmThread*, int, T*), int I = 0>
int CheckRead(gmThread* a_thread) {
  // Value-initialised, so a pointer kind starts as null and a number as 0.
  T value{};
  // Stored before PushRead is called, so the value has been written by the time it is turned into
  // text.
  const bool ok = F(a_thread, I, &value);
  return PushRead(a_thread, ok, value);
}

// Looks at the number of parameters and reads none, so the result is a fixed word.
int CheckTwo(gmThread* a_thread) {
  a_thread->PushNewString(gmCheckNumParams(a_thread, 2) ? "counted" : "false");
  return GM_OK;
}

// Optional: parameter 0 or the default.
int OptInt(gmThread* a_thread) {
  // Starts at a value that is neither the default nor used by a case: a member that returned true
  // without writing would show as "int -1".
  int v = -1;
  // The order in which arguments are evaluated does not matter here: v goes in by reference and is
  // read inside PushRead, after gmOptInt has written it.
  return PushRead(a_thread, gmOptInt(a_thread, 0, &v, 5), v);
}
int OptFloat(gmThread* a_thread) {
  float v = -1.0f;
  return PushRead(a_thread, gmOptFloat(a_thread, 0, &v, 1.5f), v);
}
int OptNumber(gmThread* a_thread) {
  float v = -1.0f;
  // Unlike OptFloat, this accepts an int and converts it: 2 is shown as "float 2".
  return PushRead(a_thread, gmOptNumber(a_thread, 0, &v, 1.5f), v);
}
int OptText(gmThread* a_thread) {
  const char* v = nullptr;
  return PushRead(a_thread, gmOptString(a_thread, 0, &v, "default"), v);
}
// The type of v selects the form of gmOptString that yields the string object. Its default is
// null, which Shown turns into "null".
int OptStringObject(gmThread* a_thread) {
  gmStringObject* v = nullptr;
  return PushRead(a_thread, gmOptString(a_thread, 0, &v, nullptr), v);
}
int OptV2(gmThread* a_thread) {
  Vec2 v{-1.0f, -1.0f};
  return PushRead(a_thread, gmOptV2(a_thread, 0, &v, Vec2{1.0f, 2.0f}), v);
}
int OptV3(gmThread* a_thread) {
  Vec3 v{-1.0f, -1.0f, -1.0f};
  return PushRead(a_thread, gmOptV3(a_thread, 0, &v, Vec3{1.0f, 2.0f, 3.0f}), v);
}

// The type argument also decides which form of gmCheckString is meant, text or string object. The
// vector and user checks are templates and name their type themselves. CheckSecondInt reads index
// 1, to show that the message carries the index asked for.
const gmFunctionEntry kFamily[] = {
    {"CheckTwo", CheckTwo, nullptr},
    {"CheckInt", CheckRead<int, gmCheckInt>, nullptr},
    {"CheckSecondInt", CheckRead<int, gmCheckInt, 1>, nullptr},
    {"CheckFloat", CheckRead<float, gmCheckFloat>, nullptr},
    {"CheckNumber", CheckRead<float, gmCheckNumber>, nullptr},
    {"CheckText", CheckRead<const char*, gmCheckString>, nullptr},
    {"CheckStringObject", CheckRead<gmStringObject*, gmCheckString>, nullptr},
    {"CheckTable", CheckRead<gmTableObject*, gmCheckTable>, nullptr},
    {"CheckFunction", CheckRead<gmFunctionObject*, gmCheckFunction>, nullptr},
    {"CheckV2", CheckRead<Vec2, gmCheckV2<Vec2>>, nullptr},
    {"CheckV3", CheckRead<Vec3, gmCheckV3<Vec3>>, nullptr},
    {"CheckBox", CheckRead<Box*, gmCheckUser<Box>>, nullptr},
    {"OptInt", OptInt, nullptr},
    {"OptFloat", OptFloat, nullptr},
    {"OptNumber", OptNumber, nullptr},
    {"OptText", OptText, nullptr},
    {"OptStringObject", OptStringObject, nullptr},
    {"OptV2", OptV2, nullptr},
    {"OptV3", OptV3, nullptr},
};

TEST(ApiFamily, EachMemberReadsItsKindOrFailsWithItsMessage) {
  // A missing argument fails a required read with the message for its kind, not with one about the
  // count. 16777217 is 2^24 + 1, which a float cannot hold, so it reads as 16777216. A null passed
  // to an optional read counts as an argument of the wrong kind and does not bring in the default.
  struct Case {
    const char* call;
    const char* read;     // what the native read, or "false"
    const char* message;  // the one log line; empty: none
  } cases[] = {
      {"CheckTwo(1, 2)", "counted", ""},
      {"CheckTwo(1)", "false", "expecting 2 param(s)"},
      {"CheckInt(2)", "int 2", ""},
      {"CheckInt(2.0)", "false", "expecting param 0 as int"},
      {"CheckInt()", "false", "expecting param 0 as int"},  // beyond the count
      {"CheckSecondInt(1, 7)", "int 7", ""},
      {"CheckSecondInt(1)", "false", "expecting param 1 as int"},
      {"CheckFloat(2.5)", "float 2.5", ""},
      {"CheckFloat(2)", "false", "expecting param 0 as float"},
      {"CheckFloat()", "false", "expecting param 0 as float"},
      {"CheckNumber(2.5)", "float 2.5", ""},
      {"CheckNumber(-3)", "float -3", ""},
      {"CheckNumber(16777217)", "float 16777216", ""},  // the int converted as float(int)
      {"CheckNumber(\"2\")", "false", "expecting param 0 as float or int"},
      {"CheckNumber(null)", "false", "expecting param 0 as float or int"},
      {"CheckText(\"s\")", "string s", ""},
      {"CheckText(1)", "false", "expecting param 0 as string"},
      {"CheckStringObject(\"ab\")", "string ab of 2", ""},
      {"CheckStringObject({})", "false", "expecting param 0 as string"},
      {"CheckTable({1, 2})", "table of 2", ""},
      {"CheckTable(1)", "false", "expecting param 0 as table"},
      {"CheckFunction(function() {})", "function", ""},
      {"CheckFunction({})", "false", "expecting param 0 as function"},
      {"CheckV2(v2(1, 2))", "v2 1 2", ""},
      {"CheckV2(v3(1, 2, 3))", "false", "expecting param 0 as vec2"},
      {"CheckV3(v3(1, 2, 3))", "v3 1 2 3", ""},
      {"CheckV3(v2(1, 2))", "false", "expecting param 0 as vec3"},
      {"CheckBox(Box())", "box 7", ""},
      // Another user type, or no user value: the message names Box's id on this machine.
      {"CheckBox(Bag())", "false", "expecting param 0 as user type 14"},
      {"CheckBox(1)", "false", "expecting param 0 as user type 14"},
      {"CheckBox()", "false", "expecting param 0 as user type 14"},
      // Optional: absent gives the default, passed must be of the kind, and
      // the wrong kind gives false without writing to the log.
      {"OptInt()", "int 5", ""},
      {"OptInt(2)", "int 2", ""},
      {"OptInt(2.0)", "false", ""},
      {"OptInt(null)", "false", ""},  // a null passed is passed
      {"OptFloat()", "float 1.5", ""},
      {"OptFloat(2.5)", "float 2.5", ""},
      {"OptFloat(2)", "false", ""},
      {"OptNumber()", "float 1.5", ""},
      {"OptNumber(2)", "float 2", ""},
      {"OptNumber(2.5)", "float 2.5", ""},
      {"OptNumber(\"2\")", "false", ""},
      {"OptText()", "string default", ""},
      {"OptText(\"s\")", "string s", ""},
      {"OptText(1)", "false", ""},
      {"OptStringObject()", "null", ""},
      {"OptStringObject(\"abc\")", "string abc of 3", ""},
      {"OptStringObject(v2(1, 2))", "false", ""},
      {"OptV2()", "v2 1 2", ""},
      {"OptV2(v2(3, 4))", "v2 3 4", ""},
      {"OptV2(v3(3, 4, 5))", "false", ""},
      {"OptV3()", "v3 1 2 3", ""},
      {"OptV3(v3(3, 4, 5))", "v3 3 4 5", ""},
      {"OptV3(v2(3, 4))", "false", ""},
  };
  gmMachine m;
  gmRegisterStandardLibraries(&m);        // v2, v3; user types 9 to 12
  gmRegisterUserType<Bag>(&m, kBagType);  // 13
  gmRegisterUserType<Box>(&m, kBoxType);  // 14
  gmAddLibrary(&m, nullptr, kFamily);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    RunScript(m, std::string("global r = ") + c.call + ";");
    // The whole log is compared, not just its start: since the natives return GM_OK, there must be
    // nothing beyond the message itself.
    EXPECT_EQ(TakeLog(m), *c.message ? std::string(c.message) + "\r\n" : std::string());
    const gmVariable r = m.GetGlobal("r");
    // Stops the test here if r is not a string, because the next line uses it as a string object.
    ASSERT_EQ(r.m_type, GM_STRING);
    EXPECT_STREQ(r.GetStringObject()->GetString(), c.read);
    m.SetGlobal("r", gmVariable::Null());
  }
}

// ---------------------------------------------------------------- numbers

TEST(ApiNumbers, FloatToIntSaturatesOrGivesZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Both helpers cut towards zero and differ outside the int range, where one gives the nearest
  // limit and the other 0. Floats just below 2^31 lie 128 apart, hence 2147483520. For the second
  // helper -2147483648.0 already counts as outside, although an int could hold it.
  const struct {
    float value;
    int saturating;
    int orZero;
  } cases[] = {
      {2.9f, 2, 2},
      {-2.9f, -2, -2},
      {-0.5f, 0, 0},
      {2147483520.0f, 2147483520, 2147483520},  // the largest float below 2^31
      {-2147483520.0f, -2147483520, -2147483520},
      {2147483648.0f, INT_MAX, 0},
      {-2147483648.0f, INT_MIN, 0},
      {1e10f, INT_MAX, 0},
      {-1e10f, INT_MIN, 0},
      {inf, INT_MAX, 0},
      {-inf, INT_MIN, 0},
      {nan, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gmFloatToIntSaturating(c.value), c.saturating) << c.value;
    EXPECT_EQ(gmFloatToIntOrZero(c.value), c.orZero) << c.value;
  }
  // A vector is made of floats but does not count as a number, and neither does null.
  EXPECT_TRUE(gmIsNumber(gmVariable::Int(1)));
  EXPECT_TRUE(gmIsNumber(gmVariable::Float(1)));
  EXPECT_FALSE(gmIsNumber(gmVariable::Vec2(1, 1)));
  EXPECT_FALSE(gmIsNumber(gmVariable::Null()));
  EXPECT_EQ(gmToFloat(gmVariable::Int(-3)), -3.0f);
  EXPECT_EQ(gmToFloat(gmVariable::Float(2.5f)), 2.5f);
}

// ------------------------------------------------------------- user types

TEST(ApiTypes, RegisteredFromATableInTheOneOrder) {
  gmMachine m;
  EXPECT_EQ(gmTypeId<Box>(&m), -1);  // not registered yet
  const int box = gmRegisterUserType<Box>(&m, kBoxType);
  const int loose = gmRegisterUserType<Loose>(&m, kLooseType);
  EXPECT_EQ(box, 9);  // after "gmState"
  EXPECT_EQ(loose, 10);
  EXPECT_EQ(gmTypeId<Box>(&m), box);
  EXPECT_EQ(gmTypeId<Loose>(&m), loose);
  EXPECT_STREQ(m.GetTypes().TypeName(box), "Box");
  // The constructor is the global of the type's name; a type without one has no global.
  EXPECT_EQ(m.GetGlobal("Box").m_type, GM_FUNCTION);
  EXPECT_EQ(m.GetGlobal("Loose").m_type, GM_NULL);
  // Methods, the native operator, no as-string (the "%s:0x%x" text), and
  // the destruct callback when the collector frees the object.
  RunScript(m, "global b = Box(); global id = typeId(b); global got = b.Get(); global field = b.value;");
  EXPECT_EQ(TakeLog(m), "");
  EXPECT_EQ(GlobalInt(m, "id"), box);
  EXPECT_EQ(GlobalInt(m, "got"), 7);
  EXPECT_EQ(GlobalInt(m, "field"), 7);
  char text[64];
  // Only the start is compared, since the digits after 0x differ from run to run.
  EXPECT_EQ(std::string(gmDisplayText(&m, m.GetGlobal("b"), text, sizeof text)).rfind("Box:0x", 0), 0u) << text;
  EXPECT_EQ(Box::s_alive, 1);
  // The global holds the last reference to the box: the script's thread has ended. Dropping it is
  // not enough by itself; the full collection that follows runs Delete<Box>.
  m.SetGlobal("b", gmVariable::Null());
  m.FullCollect();
  EXPECT_EQ(Box::s_alive, 0);
}

TEST(ApiTypes, EachMachineKeepsItsOwnIds) {
  // The same native types registered in other orders by two live machines.
  gmMachine first, second;
  // The orders differ on purpose: Box becomes 9 on the first machine and 11 on the second. An id
  // stored once per native type would be overwritten by the later registration, and the first
  // machine would answer wrongly.
  gmRegisterUserType<Box>(&first, kBoxType);
  gmRegisterUserType<Bag>(&first, kBagType);
  gmRegisterUserType<Bag>(&second, kBagType);
  gmRegisterUserType<Loose>(&second, kLooseType);
  gmRegisterUserType<Box>(&second, kBoxType);
  gmAddLibrary(&first, nullptr, kCheck);
  gmAddLibrary(&second, nullptr, kCheck);
  EXPECT_EQ(gmTypeId<Box>(&first), 9);
  EXPECT_EQ(gmTypeId<Bag>(&first), 10);
  EXPECT_EQ(gmTypeId<Bag>(&second), 9);
  EXPECT_EQ(gmTypeId<Box>(&second), 11);
  // Makes Check look for a Box by its native type, so the same native must find a different id on
  // each machine.
  g_expected = GM_USER;
  for (gmMachine* m : {&first, &second}) {
    RunScript(*m, "b = Box(); global id = typeId(b); global got = b.Get(); global checked = Check(b);");
    EXPECT_EQ(TakeLog(*m), "");
    EXPECT_EQ(GlobalInt(*m, "id"), gmTypeId<Box>(m));
    EXPECT_EQ(GlobalInt(*m, "got"), 7);
    EXPECT_EQ(GlobalInt(*m, "checked"), 1);
    // On the second machine a Bag has id 9, which is Box's id on the first. A check that used the
    // other machine's id would let it through.
    RunScript(*m, "Check(Bag());");
    EXPECT_EQ(TakeLog(*m).rfind("expecting param 0 as user type " + std::to_string(gmTypeId<Box>(m)) + "\r\n", 0),
              0u);
  }
}

// Contrast with Check, whose helpers write a message before the exception. Here the refusal comes
// from gmMethod, before BoxGet could read m_value through a pointer to something else.
TEST(ApiTypes, AMethodOnAnotherValueFailsWithoutAMessage) {
  gmMachine m;
  gmRegisterUserType<Box>(&m, kBoxType);
  gmRegisterUserType<Bag>(&m, kBagType);
  const char* const calls[] = {
      "global f = Box().Get; x = Bag(); x:f();",  // this: a value of another user type
      "global f = Box().Get; x = {}; x:f();",     // this: a table
      "global f = Box().Get; f();",               // this: null
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    // The assignment is added after the failing call, so a null "reached" proves that the script
    // stopped at the call.
    RunScript(m, std::string(call) + " global reached = 1;");
    ASSERT_FALSE(m.GetLog().empty());
    // Only the machine's own report: a line end, then the location.
    EXPECT_EQ(m.GetLog()[0].rfind("\r\n", 0), 0u) << m.GetLog()[0];
    EXPECT_EQ(m.GetGlobal("reached").m_type, GM_NULL);
    m.ClearLog();
  }
}

TEST(ApiTypes, ResetForgetsTheIdsUntilTheTypesComeAgain) {
  gmMachine m;
  gmRegisterUserType<Bag>(&m, kBagType);
  gmRegisterUserType<Box>(&m, kBoxType);
  EXPECT_EQ(gmTypeId<Box>(&m), 10);
  m.Reset();
  EXPECT_EQ(gmTypeId<Box>(&m), -1);
  EXPECT_EQ(gmTypeId<Bag>(&m), -1);
  // Registered first this time, Box gets 9 where it had 10; an id remembered from before the reset
  // would now be wrong.
  gmRegisterUserType<Box>(&m, kBoxType);
  EXPECT_EQ(gmTypeId<Box>(&m), 9);
}

TEST(ApiTypes, RuntimeLibraryTypesFollowTheirMachine) {
  // A machine whose standard types come one id later than usual, next to one
  // in the engine's order: files, searches and arrays work on both.
  gmMachine shifted, usual;
  // Bag takes id 9 here and pushes the library types up by one: file 10, search 11, array 13,
  // against 9, 10 and 12 on the usual machine.
  gmRegisterUserType<Bag>(&shifted, kBagType);
  gmRegisterStandardLibraries(&shifted);
  gmRegisterStandardLibraries(&usual);
  // The file object is never opened, so IsOpen must give 0. FileFindNext is expected to return
  // another value of the search type, which requires a second entry in the folder.
  const char* const script =
      "f = system.File(); global fileType = typeId(f); global open = f.IsOpen();"
      "s = system.FileFindFirst(\"*\"); global next = typeId(system.FileFindNext(s));"
      "global findType = typeId(s);"
      "a = array(2); a[1] = 5; global arrayType = typeId(a); global element = a[1]; global size = a.Size();";
  struct {
    gmMachine* machine;
    int file, find, array;
  } cases[] = {{&shifted, 10, 11, 13}, {&usual, 9, 10, 12}};
  for (const auto& c : cases) {
    RunScript(*c.machine, script);
    EXPECT_EQ(TakeLog(*c.machine), "");
    EXPECT_EQ(GlobalInt(*c.machine, "fileType"), c.file);
    EXPECT_EQ(GlobalInt(*c.machine, "open"), 0);
    EXPECT_EQ(GlobalInt(*c.machine, "findType"), c.find);
    EXPECT_EQ(GlobalInt(*c.machine, "next"), c.find);  // the folder has more than one entry (. and ..)
    EXPECT_EQ(GlobalInt(*c.machine, "arrayType"), c.array);
    EXPECT_EQ(GlobalInt(*c.machine, "element"), 5);
    EXPECT_EQ(GlobalInt(*c.machine, "size"), 2);
  }
}

// ---------------------------------------------------------------- machine

int MakeObjects(gmThread* a_thread) {
  gmMachine* m = a_thread->GetMachine();
  gmTableObject* table = gmNewTable(m);
  a_thread->PushTable(table);  // reachable before the next allocation
  // Carries a global into the result: input is 5, so the script later finds 5 under r.name.
  table->Set(m, gmVariable::String(gmNewString(m, "name")), gmGetGlobal(m, "input"));
  table->Set(m, gmVariable::String(gmNewString(m, "box")), gmVariable::User(gmNewUser(m, new Box, gmTypeId<Box>(m))));
  // A second way out besides the returned table: the script does not assign output, yet the test
  // finds 3 in it.
  gmSetGlobal(m, "output", gmVariable::Int(3));
  return GM_OK;
}

// The format has no line end, but the log entry is expected as "failed with 7\r\n", so gmLog adds
// it.
int Fail(gmThread* a_thread) {
  gmLog(a_thread->GetMachine(), "failed with %d", 7);
  return GM_EXCEPTION;
}

TEST(ApiMachine, GlobalsObjectsAndTheLog) {
  gmMachine m;
  gmRegisterUserType<Box>(&m, kBoxType);
  const gmFunctionEntry functions[] = {{"MakeObjects", MakeObjects, nullptr}, {"Fail", Fail, nullptr}};
  gmAddLibrary(&m, nullptr, functions);
  RunScript(m, "global input = 5; r = MakeObjects(); global name = r.name; global got = r.box.Get();");
  EXPECT_EQ(TakeLog(m), "");
  EXPECT_EQ(GlobalInt(m, "name"), 5);
  EXPECT_EQ(GlobalInt(m, "got"), 7);
  EXPECT_EQ(GlobalInt(m, "output"), 3);
  // r was a local of a thread that has ended, so the table and the box inside it are out of reach
  // and must both go.
  m.FullCollect();
  EXPECT_EQ(Box::s_alive, 0);
  RunScript(m, "Fail();");
  ASSERT_FALSE(m.GetLog().empty());
  EXPECT_EQ(m.GetLog()[0], "failed with 7\r\n");
}

// ----------------------------------------------------------------- random

std::vector<int> Draw(gmMachine& a_machine, int a_count) {
  std::vector<int> values;
  for (int i = 0; i < a_count; ++i) {
    // With these bounds the script gets the generator's own number: after seed 42 it draws 175,
    // the same as gmRand gives. Each draw is a separate run, so the state has to live in the
    // machine and not in the thread.
    RunScript(a_machine, "global r = randint(0, 32768);");
    values.push_back(GlobalInt(a_machine, "r"));
  }
  return values;
}

TEST(ApiRandom, TwoMachinesDrawIndependentSequences) {
  gmMachine first, second;
  gmRegisterStandardLibraries(&first);
  gmRegisterStandardLibraries(&second);
  // Each starts at 1, whatever the other drew meanwhile.
  const std::vector<int> start = {41, 18467, 6334};
  // The draws are interleaved: one from the first machine, three from the second, then two more
  // from the first. With a common state the second machine would begin at 18467 instead of 41.
  EXPECT_EQ(Draw(first, 1), std::vector<int>{41});
  EXPECT_EQ(Draw(second, 3), start);
  EXPECT_EQ(Draw(first, 2), std::vector<int>(start.begin() + 1, start.end()));
  // A seed changes only its own machine's sequence.
  RunScript(first, "randseed(42);");
  EXPECT_EQ(Draw(first, 1), std::vector<int>{175});
  // The second machine was not seeded, so it simply goes on to the fourth value of its sequence.
  EXPECT_EQ(Draw(second, 1), std::vector<int>{26500});
  // The C API draws from the same state.
  gmSrand(&second, 42);
  EXPECT_EQ(gmRand(&second), 175);
  EXPECT_EQ(TakeLog(first) + TakeLog(second), "");
}

TEST(ApiRandom, ResetKeepsTheGeneratorWhereItWas) {
  gmMachine m, fresh;
  gmRegisterStandardLibraries(&m);
  Draw(m, 2);
  m.Reset();
  // Reset removes the registered libraries, so randint has to be added again before the next draw,
  // while the position in the sequence stays.
  gmRegisterStandardLibraries(&m);
  EXPECT_EQ(Draw(m, 1), std::vector<int>{6334});  // the third value of the sequence
  // This machine has no libraries registered: gmRand needs none, and it starts at the first value
  // whatever the other machine has drawn.
  EXPECT_EQ(gmRand(&fresh), 41);
}

}  // namespace
