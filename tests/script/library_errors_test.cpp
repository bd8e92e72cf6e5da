// Argument errors of the core, math, string, array and system libraries: for each
// call, the exact first log entry (the function's own message), or none at
// all for a call that fails silently, and that the thread stopped there.
// Script tests can only look for a text in the log, not for its absence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/machine.h"
#include "script/lib/standard_libs.h"

namespace {

// Tables of script snippets, one per library, drive a single checker: each test walks its table
// and hands every row to ExpectFailure. That builds a fresh machine, appends a print to the
// snippet, runs it until no thread is left or a few steps have passed, and then reads the log and
// the captured prints. The print hook is a plain function, so the capture list reaches it through
// g_printed, which each run points at its own list. A further call is covered by adding a row,
// whose message picks one of the two log checks.
struct ErrorCase {
  const char* code;     // one statement that must fail
  // Written without the line end, which ExpectFailure appends before comparing. An empty string
  // selects the other check, so it does not mean that the log stays empty.
  const char* message;  // the function's own log entry; "" when silent
};

// Points at a local of the running ExpectFailure, which owns the list; null means nobody is
// listening. Being one shared pointer, it allows one case at a time.
std::vector<std::string>* g_printed = nullptr;

void CapturePrint(gmMachine*, const char* a_text) {
  // Text that arrives while no case is listening is dropped.
  if (g_printed) g_printed->push_back(a_text);
}

// Runs `code; print("reached");` on a machine with the standard libraries.
void ExpectFailure(const ErrorCase& a_case) {
  // Names the snippet in each failure below; without it, a failure would show only a line of this
  // function, which all rows share.
  SCOPED_TRACE(a_case.code);
  // A new machine per row, so globals such as `a`, `f` or `t` and log entries from one snippet
  // cannot reach the next.
  gmMachine machine;
  std::vector<std::string> printed;
  g_printed = &printed;
  machine.GetHooks().m_print = CapturePrint;
  gmRegisterStandardLibraries(&machine);
  // The checks below read log[0] as the first thing the snippet caused, which holds only if
  // registering the libraries logged nothing.
  ASSERT_TRUE(machine.GetLog().empty());
  // The separator is added here, so a snippet ends without a semicolon: `abs()` becomes `abs();
  // print("reached");`. In a snippet of several statements the earlier ones only prepare, and the
  // last is the one meant to fail.
  const std::string text = std::string(a_case.code) + "; print(\"reached\");";
  // Zero says only that the text compiled; a run-time error in the thread does not change it, so
  // the failure itself has to be read from the log. EXPECT rather than ASSERT, so that a compile
  // error still gets to the line that clears g_printed.
  EXPECT_EQ(machine.RunText(text.c_str()), 0) << "compile error";
  // A thread that failed at once is already gone, and the loop body never runs. The bound of 10
  // steps keeps a row from hanging the test when its call, against expectation, leaves a thread
  // waiting.
  for (int i = 0; i < 10 && machine.GetNumThreads() > 0; ++i) machine.Advance(16);
  // Cleared while `printed` still exists. `printed` is declared after `machine` and so is
  // destroyed first; a print during the machine's destruction would otherwise write to a dead
  // list.
  g_printed = nullptr;
  EXPECT_TRUE(printed.empty()) << "the thread went on after the call";
  const std::vector<std::string>& log = machine.GetLog();
  // Has to be an ASSERT, because log[0] is read next and does not exist in an empty log.
  ASSERT_FALSE(log.empty());
  if (*a_case.message) {
    // The whole entry must match, so a message with additional text before or after it fails too.
    EXPECT_EQ(log[0], std::string(a_case.message) + "\r\n");
  } else {
    // Only the machine's report of the exception: a line end, then the location.
    EXPECT_EQ(log[0].rfind("\r\nunknown(", 0), 0u) << "unexpected message: " << log[0];
  }
}

// Parameters are counted from 0, so "param 1" is the second argument. For min, max, lerp, clamp
// and dot the first argument sets what the others must be: `min(v2(1, 1), 3)` asks for a vec2 at
// param 1, while `min(1, v2(1, 1))` starts with a number and fails silently. Not every wrong count
// has a message: `log()` and `v2(1, 2, 3)` are silent, and `gaussian()` complains about the type
// of param 0 instead. randfloat and gaussian refuse an int as their first argument, where fmod
// takes either kind of number.
const ErrorCase kMathErrors[] = {
    {"abs()", "expecting 1 param(s)"},
    {"abs(\"a\")", ""},
    {"abs(null)", ""},
    {"sqrt()", "expecting 1 param(s)"},
    {"sqrt(v2(1, 1))", ""},
    {"pow(2)", "expecting 2 param(s)"},
    {"pow(2, null)", ""},
    {"pow(\"2\", 1)", ""},
    {"floor()", "expecting 1 param(s)"},
    {"floor(\"x\")", ""},
    {"ceil(null)", ""},
    {"round({})", ""},
    {"degtorad()", "expecting 1 param(s)"},
    {"degtorad(v2(1, 1))", ""},
    {"radtodeg(\"1\")", ""},
    {"cos()", "expecting 1 param(s)"},
    {"sin(null)", ""},
    {"tan(\"a\")", ""},
    {"acos(v3(1, 1, 1))", ""},
    {"asin({})", ""},
    {"atan(null)", ""},
    {"atan2(1)", "expecting 2 param(s)"},
    {"atan2(1, null)", ""},
    {"atan2(\"1\", 1)", ""},
    {"log()", ""},
    {"log(1, 2, 3)", ""},
    {"log(\"a\")", ""},
    {"log(2, null)", ""},
    {"min(1)", "expecting 2 param(s)"},
    {"min(v2(1, 1), 3)", "expecting param 1 as vec2"},
    {"max(v3(1, 1, 1), v2(1, 1))", "expecting param 1 as vec3"},
    {"min(1, v2(1, 1))", ""},
    {"max(null, 1)", ""},
    {"min(v2(1, 1), null)", ""},
    {"max(\"a\", 1)", ""},
    {"min(2, \"3\")", ""},
    {"max(2.5, {})", ""},
    {"fmod(1)", "expecting 2 param(s)"},
    {"fmod(\"a\", 1)", "expecting param 0 as float or int"},
    {"fmod(1, null)", "expecting param 1 as float or int"},
    {"lerp(1, 2)", "expecting 3 param(s)"},
    {"lerp(v2(0, 0), 1, 0.5)", "expecting param 1 as vec2"},
    {"lerp(v3(0, 0, 0), v2(1, 1), 0.5)", "expecting param 1 as vec3"},
    {"lerp(v2(0, 0), v2(1, 1), \"t\")", "expecting param 2 as float or int"},
    {"lerp(\"a\", 1, 0.5)", "expecting param 0 as float or int"},
    {"lerp(0, 1, null)", "expecting param 2 as float or int"},
    {"clamp(1, 2)", "expecting 3 param(s)"},
    {"clamp(v2(0, 0), v2(0, 0), 3)", "expecting param 2 as vec2"},
    {"clamp(v3(0, 0, 0), 1, v3(1, 1, 1))", "expecting param 1 as vec3"},
    {"clamp(1, v2(0, 0), 2)", ""},
    {"clamp(1, null, 2)", ""},
    {"clamp(1, 0, \"2\")", ""},
    {"clamp(1.5, v3(0, 0, 0), 2)", ""},
    {"cubicPulse(0, 1)", "expecting 3 param(s)"},
    {"cubicPulse(0, \"w\", 1)", "expecting param 1 as float or int"},
    {"smoothstep(0, 1, null)", "expecting param 2 as float or int"},
    {"wrap(null, 0, 1)", "expecting param 0 as float or int"},
    {"randint(1)", "expecting 2 param(s)"},
    {"randint(1.0, 2)", "expecting param 0 as int"},
    {"randint(1, 2.0)", "expecting param 1 as int"},
    {"randfloat(1, 2)", "expecting param 0 as float"},
    {"randfloat(1.0, 2)", "expecting param 1 as float"},
    {"randfloat(1.0)", "expecting 2 param(s)"},
    {"randseed()", "expecting 1 param(s)"},
    {"randseed(\"x\")", "expecting param 0 as int"},
    {"select(1, 2)", "expecting 3 param(s)"},
    {"select(1.0, 1, 2)", "expecting param 0 as int"},
    {"sign()", "expecting 1 param(s)"},
    {"sign(\"x\")", ""},
    {"gaussian()", "expecting param 0 as float"},
    {"gaussian(1)", "expecting param 0 as float"},
    {"gaussian(1.0, \"m\")", ""},
    {"gaussian(1.0, 0, null)", ""},
    {"gaussian(1.0, v2(0, 0))", ""},
    {"dot(v2(1, 1))", "expecting 2 param(s)"},
    {"dot(v2(1, 1), v3(1, 1, 1))", "expecting param 1 as vec2"},
    {"dot(1, 2)", ""},
    {"distance(v3(1, 1, 1), 1)", "expecting param 1 as vec3"},
    {"distance(null, v2(1, 1))", ""},
    {"length()", "expecting 1 param(s)"},
    {"length(3)", ""},
    {"lengthSqr(\"v\")", ""},
    {"normalize(1.0)", ""},
    {"saturate()", "expecting 1 param(s)"},
    {"saturate(2)", ""},
    {"cross(v3(1, 1, 1))", "expecting 2 param(s)"},
    {"cross(v2(1, 1), v3(1, 1, 1))", "expecting param 0 as vec3"},
    {"cross(v3(1, 1, 1), 1)", "expecting param 1 as vec3"},
    {"hermite(v2(0, 0), v2(0, 0), v2(0, 0), v2(0, 0))", "expecting 5 param(s)"},
    {"hermite(v3(0, 0, 0), v3(0, 0, 0), v2(0, 0), v3(0, 0, 0), 0.5)", "expecting param 2 as vec3"},
    {"hermite(v2(0, 0), v2(0, 0), v2(0, 0), v3(0, 0, 0), 0.5)", "expecting param 3 as vec2"},
    {"hermite(v2(0, 0), v2(0, 0), v2(0, 0), v2(0, 0), 1)", "expecting param 4 as float"},
    {"hermite(1, v2(0, 0), v2(0, 0), v2(0, 0), 0.5)", ""},
    {"HSVtoRGB()", "expecting 1 param(s)"},
    {"HSVtoRGB(v2(1, 1))", "expecting param 0 as vec3"},
    {"RGBtoHSV(1)", "expecting param 0 as vec3"},
    {"v2(1, \"a\")", "expecting param 1 as float or int"},
    {"v2(v3(1, 2, 3))", "expecting param 0 as float or int"},
    {"v2(1, 2, 3)", ""},
    {"v3(\"a\")", "expecting param 0 as float or int"},
    {"v3(1, 2, null)", "expecting param 2 as float or int"},
    {"v3(1, 2, 3, 4)", ""},
    {"x = {}; x.String = (1).String; x.String()", ""},
    {"f = (1).Int; f()", ""},
    {"f = (1.5).Float; f()", ""},
};

TEST(MathLibraryErrors, MessagesAndSilentFailures) {
  // An ASSERT that fails inside ExpectFailure ends only that call, so the remaining rows are still
  // run and one run shows all the rows that differ.
  for (const ErrorCase& c : kMathErrors) ExpectFailure(c);
}

// 1 << 25 is 33554432, twice the limit of 16777216 (1 << 24); the message holds both numbers, so
// changing the limit means changing these rows. The Move rows spoil one argument at a time, which
// ties each message to its position. In the method value rows at the end the arguments are valid,
// as in `f(3)` for Resize, so only the wrong `this` can be the cause.
const ErrorCase kArrayErrors[] = {
    {"array(1.5)", ""},
    {"array(\"3\")", ""},
    {"array(null)", ""},  // passed, so not the default
    {"array(1 << 25)", "array size 33554432 is larger than the limit of 16777216 elements"},
    {"a = array(1); a.Resize(2.0)", ""},
    {"a = array(1); a.Resize(1 << 25)", "array size 33554432 is larger than the limit of 16777216 elements"},
    {"a = array(1); a.Shift()", "expecting 1 param(s)"},
    {"a = array(1); a.Shift(1.0)", "expecting param 0 as int"},
    {"a = array(1); a.Move(0, 1)", "expecting 3 param(s)"},
    {"a = array(1); a.Move(0.0, 1, 1)", "expecting param 0 as int"},
    {"a = array(1); a.Move(0, \"1\", 1)", "expecting param 1 as int"},
    {"a = array(1); a.Move(0, 1, null)", "expecting param 2 as int"},
    // Method values called with another `this`.
    {"f = array(1).Size; f()", ""},
    {"t = { Size = array(1).Size }; t.Size()", ""},
    {"f = array(1).Resize; f(3)", ""},
    {"f = array(1).Shift; f(1)", ""},
    {"f = array(1).Move; f(0, 0, 1)", ""},
};

TEST(ArrayLibraryErrors, MessagesAndSilentFailures) {
  for (const ErrorCase& c : kArrayErrors) ExpectFailure(c);
}

// `SetAt(0)` passes the count check, which asks for just 1 parameter, and is then stopped by the
// type check of param 1; that is why its message differs from that of `SetAt()`. In
// `ReplaceCharsInSet(120, "abx")` both types are right, but 120 is 'x', which is itself in the set
// to be replaced. An optional argument passed as null is an error and not the same as leaving it
// out, as `Find("a", null)` and `GetExtension(null)` show.
const ErrorCase kStringErrors[] = {
    {"\"abc\".Left()", "expecting 1 param(s)"},
    {"\"abc\".Left(1.0)", "expecting param 0 as int"},
    {"\"abc\".Right(\"1\")", "expecting param 0 as int"},
    {"\"abc\".RightAt()", "expecting 1 param(s)"},
    {"\"abc\".Mid(1)", "expecting 2 param(s)"},
    {"\"abc\".Mid(1, \"2\")", ""},
    {"\"abc\".Mid(null, 2)", ""},
    {"\"abc\".Compare()", "expecting 1 param(s)"},
    {"\"abc\".Compare(1)", ""},
    {"\"abc\".CompareNoCase(null)", ""},
    {"\"abc\".SpanIncluding()", "expecting 1 param(s)"},
    {"\"abc\".SpanExcluding(1)", ""},
    {"\"abc\".AppendPath()", ""},
    {"\"abc\".AppendPath(1)", ""},
    {"\"abc\".AppendPath(\"x\", \"1\")", ""},
    {"\"a b\".ReplaceCharsInSet(32)", ""},
    {"\"a b\".ReplaceCharsInSet(\"_\")", ""},
    {"\"a b\".ReplaceCharsInSet(95, 1)", ""},
    {"\"a b\".ReplaceCharsInSet(120, \"abx\")", ""},
    {"\"abc\".Find()", ""},
    {"\"abc\".Find(\"a\", 0, 1)", ""},
    {"\"abc\".Find(1.0)", ""},
    {"\"abc\".Find(\"a\", 1.0)", ""},
    {"\"abc\".Find(\"a\", null)", ""},
    {"\"abc\".ReverseFind()", "expecting 1 param(s)"},
    {"\"abc\".ReverseFind(null)", ""},
    {"\"abc\".GetAt()", "expecting 1 param(s)"},
    {"\"abc\".GetAt(0.0)", "expecting param 0 as int"},
    {"\"abc\".SetAt()", "expecting 1 param(s)"},
    {"\"abc\".SetAt(0)", "expecting param 1 as int"},
    {"\"abc\".SetAt(\"0\", 1)", "expecting param 0 as int"},
    {"\"abc\".SetAt(0, 1.0)", "expecting param 1 as int"},
    {"\"abc\".TrimLeft(1)", ""},
    {"\"abc\".TrimRight(null)", ""},
    {"\"abc\".GetExtension(\"1\")", ""},
    {"\"abc\".SetExtension(1)", ""},
    {"\"abc\".GetPath(1.0)", ""},
    {"\"abc\".GetExtension(null)", ""},
    {"\"abc\".SetExtension(null)", ""},
    {"\"abc\".TrimLeft(null)", ""},
    // Method values called with another `this`.
    {"f = \"abc\".Length; f()", ""},
    {"t = { L = \"abc\".Left }; t.L(1)", ""},
    {"f = \"abc\".Upper; f()", ""},
    {"f = \"abc\".GetPath; f()", ""},
    {"t = { R = \"abc\".Reverse }; t.R()", ""},
    {"f = \"abc\".Int; f()", ""},
    {"f = \"abc\".String; f()", ""},
};

TEST(StringLibraryErrors, MessagesAndSilentFailures) {
  for (const ErrorCase& c : kStringErrors) ExpectFailure(c);
}

const ErrorCase kSystemErrors[] = {
    {"system.DoFile()", "expecting 1 param(s)"},
    {"system.DoFile(1)", "expecting param 0 as string"},
    {"system.DoFile(\"x.gm\", \"1\")", ""},
    {"system.DoFile(\"x.gm\")", ""},  // no host to run files: nothing can run
    {"system.SaveTableToFile({})", "expecting 2 param(s)"},
    {"system.SaveTableToFile(1, \"x\")", "expecting param 0 as table"},
    {"system.SaveTableToFile({}, 1)", "expecting param 1 as string"},
    {"system.FileExists()", "expecting 1 param(s)"},
    {"system.FileExists(1)", "expecting param 0 as string"},
    {"system.FileFindFirst()", "expecting 1 param(s)"},
    {"system.FileFindFirst(null)", "expecting param 0 as string"},
    {"system.FileFindNext()", "expecting 1 param(s)"},
    {"system.FileInfo()", "expecting 1 param(s)"},
    {"system.FileInfo(2.0)", "expecting param 0 as string"},
    {"system.CreateFolder()", "expecting 1 param(s)"},
    {"system.CreateFolder({})", "expecting param 0 as string"},
    {"system.DeleteFolder()", "expecting 1 param(s)"},
    {"system.DeleteFolder(1)", "expecting param 0 as string"},
    {"system.DeleteFolder(\"x\", \"1\")", ""},
    {"system.FormatTime(\"0\")", ""},
    {"system.FormatTime(1.5)", ""},
    {"system.FormatTime(0, 1)", ""},
    {"system.FormatTime(null)", ""},
    {"system.File().Open()", "expecting 1 param(s)"},
    {"system.File().Open(1)", "expecting param 0 as string"},
    {"system.File().Open(\"x\", \"r\")", ""},
    {"system.File().OpenText()", "expecting 1 param(s)"},
    {"system.File().OpenText(null, 1)", "expecting param 0 as string"},
    {"system.File().OpenText(\"x\", 1.0)", ""},
    {"system.File().Seek(0)", "expecting 2 param(s)"},
    {"system.File().Seek(0.0, 0)", "expecting param 0 as int"},
    {"system.File().Seek(0, \"0\")", "expecting param 1 as int"},
    {"system.File().Seek(0, 3)", ""},
    {"system.File().Seek(0, -1)", ""},
    {"system.File().ReadLine(\"1\")", ""},
    {"system.File().ReadLine(null)", ""},
    {"system.File().WriteString()", "expecting 1 param(s)"},
    {"system.File().WriteString(1)", "expecting param 0 as string"},
    {"system.File().WriteChar()", "expecting 1 param(s)"},
    {"system.File().WriteChar(\"a\")", "expecting param 0 as int"},
    {"system.FileFindFirst(\"/*\").GetAttribute()", "expecting 1 param(s)"},
    {"system.FileFindFirst(\"/*\").GetAttribute(\"a\")", "expecting param 0 as int"},
    // Method values called with another `this`.
    {"m = system.File().IsOpen; m()", ""},
    {"t = { o = system.File().Open }; t.o(\"x\")", ""},
    {"t = { c = system.File().Close }; t.c()", ""},
    {"t = { r = system.File().ReadLine }; t.r()", ""},
    {"t = { r = system.File().ReadChar }; t.r()", ""},
    {"t = { w = system.File().WriteChar }; t.w(1)", ""},
    {"t = { s = system.File().Seek }; t.s(0, 0)", ""},
    {"t = { s = system.File().Tell }; t.s()", ""},
    {"g = system.FileFindFirst(\"/*\").GetAttribute; g('d')", ""},
};

TEST(SystemLibraryErrors, MessagesAndSilentFailures) {
  for (const ErrorCase& c : kSystemErrors) ExpectFailure(c);
}

// `threadKillGroup()` reports the type of param 0 even when nothing is passed, unlike
// `threadIsAlive()`, which reports the count. A string given to assert replaces the default text,
// while a second argument of another type gives no message at all. In `doString("x = 1;", 1.0)`
// the text is valid, so the failure comes from the second argument. format words its type error
// differently, "expected" and not "expecting", and its param 1 is the first value after the format
// string.
const ErrorCase kCoreErrors[] = {
    {"typeRegisterOperator(1, \"add\")", "expecting 3 param(s)"},
    {"typeRegisterOperator(1.0, \"add\", function() {})", "expecting param 0 as int"},
    {"typeRegisterOperator(1, 2, function() {})", "expecting param 1 as string"},
    {"typeRegisterOperator(1, \"add\", 3)", "expecting param 2 as function"},
    {"typeRegisterVariable(1, \"x\")", "expecting 3 param(s)"},
    {"typeRegisterVariable(\"1\", \"x\", 1)", "expecting param 0 as int"},
    {"typeRegisterVariable(1, 2, 3)", "expecting param 1 as string"},
    {"sysCollectGarbage(1.0)", ""},
    {"sysCollectGarbage(null)", ""},
    {"sysSetDesiredMemoryUsageHard()", "expecting 1 param(s)"},
    {"sysSetDesiredMemoryUsageSoft(\"1\")", "expecting param 0 as int"},
    {"sysSetDesiredMemoryUsageAuto(1.0)", "expecting param 0 as int"},
    {"doString()", "expecting 1 param(s)"},
    {"doString(1)", "expecting param 0 as string"},
    {"doString(\"x = 1;\", 1.0)", ""},
    {"threadIsAlive()", "expecting 1 param(s)"},
    {"threadKill(1.0)", ""},
    {"threadKillAll(\"1\")", ""},
    {"threadKillGroup()", "expecting param 0 as int"},
    {"threadKillGroup(1.0)", "expecting param 0 as int"},
    {"threadSetGroup(\"1\")", "expecting param 0 as int"},
    {"thread()", "expecting 1 param(s)"},
    {"thread(1)", "expecting param 0 as function"},
    {"assert(0)", "assert failed"},
    {"assert(0, \"custom\")", "custom"},
    {"assert(0, 1)", ""},
    {"sleep()", "expecting 1 param(s)"},
    {"signal()", "expecting 1 param(s)"},
    {"signal(1, 1.0)", ""},
    {"block()", "expecting 1 param(s)"},
    {"stateSet()", "expecting 1 param(s)"},
    {"stateSet(1)", "expecting param 0 as function"},
    {"stateSetOnThread(1)", "expecting 2 param(s)"},
    {"stateSetOnThread(1.0, function() {})", "expecting param 0 as int"},
    {"stateSetOnThread(1, 2)", "expecting param 1 as function"},
    {"stateGet(1.0)", "expecting param 0 as int"},  // optional, but with its message
    {"stateGetLast(\"1\")", "expecting param 0 as int"},
    {"stateSetExitFunction()", "expecting 1 param(s)"},
    {"stateSetExitFunction(1)", "expecting param 0 as function"},
    {"tableCount()", "expecting 1 param(s)"},
    {"tableCount(1)", "expecting param 0 as table"},
    {"tableDuplicate(null)", "expecting param 0 as table"},
    {"format()", "expecting 1 param(s)"},
    {"format(1)", "expecting param 0 as string"},
    {"format(\"%d\", 1.0)", "expected int as param 1"},
};

TEST(CoreLibraryErrors, MessagesAndSilentFailures) {
  for (const ErrorCase& c : kCoreErrors) ExpectFailure(c);
}

}  // namespace
