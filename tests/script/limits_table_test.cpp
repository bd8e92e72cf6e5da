// Hostile inputs through `gm run`, one row each with its expected outcome:
// every one ends in a clear error or a defined result, never a crash or a
// hang. The gm binary is the one built beside this test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The full length is reserved first, so the loop appends without regrowing: Repeat("(", 100000)
// fills 100000 bytes. Zero times gives an empty string. a_times must not be negative, because the
// cast to size_t would turn it into an enormous reservation.
std::string Repeat(const std::string& a_text, int a_times) {
  std::string r;
  r.reserve(a_text.size() * size_t(a_times));
  for (int i = 0; i < a_times; ++i) r += a_text;
  return r;
}

// The first item stands outside the loop, so separators fall only between items: Joined("1", ",",
// 3) gives "1,1,1". A count of zero or one gives the single item.
std::string Joined(const std::string& a_item, const std::string& a_separator, int a_times) {
  std::string r = a_item;
  for (int i = 1; i < a_times; ++i) r += a_separator + a_item;
  return r;
}

// Carriage returns are dropped, so the expected texts can be written with "\n" alone. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::string& a_path) {
  std::ifstream in(a_path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  return plain;
}

// readlink writes no terminating zero, so the string is built from the returned length. Everything
// after the last slash is replaced: "/b/bin/some_test" becomes "/b/bin/gm". On failure the result
// is empty, and the access check in the test then stops it.
std::string GmPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return std::string();
  std::string path(self, size_t(n));
  return path.substr(0, path.rfind('/') + 1) + "gm";
}

// Rows are filled in by position, so the field order must match the rows in Cases().
struct Case {
  const char* name;
  std::string script;
  // Pasted unquoted into the shell command, so one string may hold several words, such as
  // "--max-ms 1000".
  std::string args;    // options of gm run
  int exitCode;
  // Compared as a whole: an empty string demands that the script printed nothing.
  std::string out;     // all of standard output, lines ending in " \n" as print writes them
  // Each text is searched for anywhere in the output. An empty list checks nothing, even if
  // something was written there.
  std::vector<std::string> err;  // texts standard error must hold
  bool library = false;  // built with gm build and run as a library
};

// A "gml0" library's first run collects as the same source does.
const char* const kCollectingProgram =
    "sysSetDesiredMemoryUsageAuto(0);\n"
    "sysSetDesiredMemoryUsageHard(400000);\n"
    "sysSetDesiredMemoryUsageSoft(300000);\n"
    "for (i = 0; i < 30000; i += 1) { t = {i, \"s\" + i}; if (i % 100 == 0) { sysCollectGarbage(); } }\n"
    "print(sysCollectGarbage(1), sysGetMemoryUsage() < 1000000);\n";

std::vector<Case> Cases() {
  // There is no base case, and the addition still waits for each call's result, so only the stack
  // limit ends it.
  const std::string deepRecursion = "global f = function(n) { return f(n + 1) + 1; }; f(0);";
  // Edge values follow from 32-bit wrapping: -2147483647 - 1 yields the smallest int. Shift counts
  // keep their low five bits, so 1 << 32 shifts by 0 and gives 1, while 1 << -1 shifts by 31 and
  // gives -2147483648. The blocked-thread row expects 50001 ids: the 50000 it starts and the main
  // thread.
  std::vector<Case> c = {
      // Nesting.
      {"deep script recursion", deepRecursion, "", 1, "", {"stack overflow", "callstack.."}},
      {"deep parentheses", "x = " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + ";", "", 1, "",
       {"parser stack overflow"}},
      {"deep table literals", "x = " + Repeat("{", 100000) + Repeat("}", 100000) + ";", "", 1, "",
       {"parser stack overflow"}},
      {"deep unary operators", "x = " + Repeat("-", 100000) + "1;", "", 1, "", {"parser stack overflow"}},
      {"deep blocks", Repeat("if (1) {", 50000) + Repeat("}", 50000), "", 1, "", {"parser stack overflow"}},
      {"deep member chain", "x = " + Repeat("a.", 5000) + "b;", "", 1, "", {"expression too deeply nested"}},
      {"long operator chain", "print(" + Joined("1", " + ", 200000) + ");", "", 0, "200000 \n", {}},
      {"deep table chain saved and copied",
       "t = {}; c = t; for (i = 0; i < 200000; i += 1) { n = {}; c.a = n; c = n; }\n"
       "print(system.SaveTableToFile(t, \"deep.txt\"), tableCount(tableDuplicate(t)));",
       "", 0, "Saved table to file: 'deep.txt'\n1 1 \n", {}},
      // Sizes and counts given to library functions.
      {"negative and huge array sizes",
       "a = array(-5); print(a.Size()); a.Resize(-1); print(a.Size());\n"
       "print(a.Shift(2147483647), a.Move(2147483647, -2147483647 - 1, 2147483647));\n"
       "a = array(2147483647);",
       "", 1, "0 \n0 \nnull null \n", {"array size 2147483647 is larger than the limit"}},
      {"string positions at the int edges",
       "s = \"abc\";\n"
       "print(s.Left(2147483647), s.Left(-5), s.Right(-2147483647 - 1), s.Mid(-2147483647 - 1, 2147483647));\n"
       "print(s.GetAt(2147483647), s.GetAt(-2147483647 - 1), s.Find(\"b\", 2147483647), s.SetAt(-1, 65));",
       "", 0, "abc   abc \nnull null -1 abc \n", {}},
      {"format widths past the int range", "print(format(\"%2147483647d|%.99999999999f\", 1, 1.0));", "", 0,
       "147483647d|99999999999f \n", {}},
      {"call with a huge argument count", "print(" + Joined("1", ",", 100000) + ");", "", 1, "",
       {"stack overflow"}},
      {"too many locals",
       [] {
         // p0 is already in the text, so the loop starts at 1 and ends with p69999: 70000
         // parameters.
         std::string s = "f = function(p0";
         for (int i = 1; i < 70000; ++i) s += ", p" + std::to_string(i);
         return s + ") {};";
       }(),
       "", 1, "",
       {"too many locals in function"}},
      // Long texts.
      {"very long string literal", "x = \"" + std::string(4000000, 'a') + "\"; print(x.Length());", "", 0,
       "4000000 \n", {}},
      {"very long identifier", "a" + std::string(1000000, 'b') + " = 5; print(a" + std::string(1000000, 'b') + ");",
       "", 0, "5 \n", {}},
      // Threads.
      {"many threads",
       "global c = 0; for (i = 0; i < 50000; i += 1) { thread(function() { global c; sleep(0.05); c += 1; }); }\n"
       "sleep(0.1); print(c);",
       "", 0, "50000 \n", {}},
      {"many blocked threads killed",
       "for (i = 0; i < 50000; i += 1) { thread(function() { block(\"never\"); }); }\n"
       "print(tableCount(threadAllIds())); threadKillAll(); ",
       "", 0, "50001 \n", {}},
      // Integer edges of arithmetic and shifts.
      {"integer division edges",
       "m = -2147483647 - 1; print(m / -1, m % -1, 1 / 0, 1 % 0, m * -1, 2147483647 + 1, -m);", "", 0,
       "-2147483648 0 0 0 -2147483648 -2147483648 -2147483648 \n", {}},
      {"shift edges", "print(1 << 32, 1 << -1, -1 >> 33, 1 >> -1, 1 << 31, -2147483647 - 1 >> 31);", "", 0,
       "1 -2147483648 -1 0 -2147483648 -1 \n", {}},
      // The faults mended on this branch.
      {"library first run collects", kCollectingProgram, "", 0, "1 1 \n", {}, true},
      {"doubling a string past the longest", "s = \"x\"; for (i = 0; i < 40; i += 1) { s = s + s; }",
       "--max-string 65536", 1, "", {"string too long", "callstack.."}},
      {"doString re-entry", "global f = function() { doString(\"f();\"); }; f(); print(\"back\");", "", 1,
       "back \n", {"too many nested script runs"}},
      {"DoFile of a folder", "system.DoFile(\".\"); print(\"not reached\");", "", 1, "", {"callstack.."}},
      {"sleep forever does not spin",
       "global spins = 0;\n"
       "thread(function() { global spins; while (true) { sleep(1.0 / 0.0); spins += 1; } });\n"
       "thread(function() { sleep(2147484); print(\"woke\"); });\n"
       "sleep(0.5); print(\"spins\", spins);",
       "--max-ms 1000", 0, "spins 0 \n", {}},
      {"many constants",
       [] {
         // Every string differs, so each line needs its own constant. The last assignment wins,
         // which is why c99999 is printed.
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "x = \"c" + std::to_string(i) + "\";\n";
         return s + "print(x);";
       }(),
       "", 0, "c99999 \n", {}},
      {"array past the element limit", "a = array(20000000);", "", 1, "",
       {"array size 20000000 is larger than the limit of 16777216 elements"}},
  };
  return c;
}

// All rows share one directory and the same file names; each run truncates the script and both
// output files. EXPECT failures let the later rows run, while an ASSERT ends the whole test.
TEST(LimitsTable, HostileInputsEndInAnErrorOrADefinedResult) {
  const std::string gm = GmPath();
  // Checked once up front, so a missing binary is reported as such and not as a failure of each
  // row.
  ASSERT_EQ(access(gm.c_str(), X_OK), 0) << "no gm binary at " << gm;
  // mkdtemp replaces the X characters in place, so this must be a writable array; dir points into
  // it.
  char dirTemplate[] = "/tmp/gm_limits_XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  ASSERT_NE(dir, nullptr);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string base = std::string(dir) + "/case";
    {
      // The enclosing block closes the stream, so the script is on disk before gm opens it.
      std::ofstream script(base + ".gm", std::ios::binary);
      script << c.script;
    }
    std::string target = "case.gm";
    if (c.library) {
      // The build must succeed by itself: the row's exit code describes the run, not the build.
      const std::string build = "cd " + std::string(dir) + " && '" + gm + "' build case.gm -o case.gml";
      ASSERT_EQ(std::system(build.c_str()), 0);
      target = "case.gml";
    }
    // timeout: a hang fails the row instead of the whole run.
    const std::string command = "cd " + std::string(dir) + " && timeout 60 '" + gm + "' run " + c.args + " " +
                                target + " > out.txt 2> err.txt";
    // system returns a wait status, from which the exit code may be taken only after WIFEXITED
    // holds. A timeout yields 124, which no row expects, so a hang shows up as a wrong exit code.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    // Read before the checks so that a wrong exit code can be shown with the first 500 characters
    // of the error text.
    const std::string err = ReadAll(std::string(dir) + "/err.txt");
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << err.substr(0, 500);
    EXPECT_EQ(ReadAll(std::string(dir) + "/out.txt"), c.out);
    for (const std::string& e : c.err) EXPECT_NE(err.find(e), std::string::npos) << e << "\n" << err.substr(0, 500);
  }
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

}  // namespace
