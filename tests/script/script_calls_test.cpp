// Errors raised inside script functions called from script functions: the
// report names every frame on the way back, with and without debug
// information, however deep the calls go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/machine.h"

namespace {

struct CallErrorCase {
  const char* name;
  const char* text;
  std::vector<std::string> expected;  // the whole log
};

TEST(ScriptCalls, ErrorsInsideCalleesReportEveryFrame) {
  const std::vector<CallErrorCase> cases = {
      {"getdot in the innermost call",
       "global leaf = function(x) {\n"
       "  return x.y;\n"
       "};\n"
       "global mid = function(a, b) { return leaf(a) + b; };\n"
       "global top = function() { return mid(null, 2, 3); };\n"
       "top();\n",
       {"getdot failed.\r\n", "\r\ncalls.gm(2) :   return x.y;\r\n", "\r\ncallstack..\r\n", "  2: leaf\r\n",
        "  4: mid\r\n", "  5: top\r\n", "  6: __main\r\n", "\r\n"}},
      {"call of a non function after a call returned",
       "global one = function() { return 1; };\n"
       "global bad = function(n) {\n"
       "  x = one();\n"
       "  return n(x);\n"
       "};\n"
       "bad(5);\n",
       {"attempt to call non function type\r\n", "\r\ncalls.gm(4) :   return n(x);\r\n", "\r\ncallstack..\r\n",
        "  4: bad\r\n", "  6: __main\r\n", "\r\n"}},
      {"recursion ending in an error",
       "global down = function(n) {\n"
       "  if (n == 0) { return 1 + {}; }\n"
       "  return down(n - 1) + 1;\n"
       "};\n"
       "down(2);\n",
       {"operator add undefined for type int and table\r\n", "\r\ncalls.gm(2) :   if (n == 0) { return 1 + {}; }\r\n",
        "\r\ncallstack..\r\n", "  2: down\r\n", "  3: down\r\n", "  3: down\r\n", "  5: __main\r\n", "\r\n"}},
  };
  for (const CallErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    gmMachine m;
    m.SetDebugMode(true);
    EXPECT_EQ(m.RunText(c.text, nullptr, true, nullptr, "calls.gm"), 0);
    EXPECT_EQ(m.GetLog(), c.expected);
  }
}

TEST(ScriptCalls, DeepErrorReportWithoutDebugInformation) {
  // 200 calls of down, each a frame of the report, then the bottom call.
  gmMachine m;
  m.RunText("global down = function(n) { if (n == 0) { return null.x; } return down(n - 1); }; down(199);");
  const std::vector<std::string> log = m.GetLog();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "getdot failed.\r\n");
  int frames = 0;
  for (const std::string& line : log) frames += line == "  0: __unknown\r\n";
  EXPECT_EQ(frames, 201);
}

}  // namespace
