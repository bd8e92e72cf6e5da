// Recursive DeleteFolder when a file cannot be deleted: the failure is
// reported on standard output and the removal goes on. An immutable file is
// the one thing even root cannot delete; where the file system or the
// process cannot mark one, the test is skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/machine.h"
#include "script/lib/standard_libs.h"

namespace {

std::vector<std::string> g_printed;
void Capture(gmMachine*, const char* a_text) { g_printed.push_back(a_text); }

bool Shell(const std::string& a_command) { return std::system((a_command + " 2>/dev/null").c_str()) == 0; }

struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    char name[] = "/tmp/velm_delete_XXXXXX";
    if (mkdtemp(name)) path = name;
  }
  ~ScratchFolder() {
    if (path.empty()) return;
    Shell("chattr -R -i '" + path + "'");
    Shell("rm -rf '" + path + "'");
  }
};

TEST(SystemDeleteFolder, AFileThatCannotBeDeletedIsReportedAndTheRestGoes) {
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string tree = scratch.path + "/tree";
  ASSERT_TRUE(Shell("mkdir -p '" + tree + "/sub' && touch '" + tree + "/a' '" + tree + "/stuck' '" + tree +
                    "/sub/b'"));
  if (!Shell("chattr +i '" + tree + "/stuck'")) GTEST_SKIP() << "cannot make a file immutable here";

  gmMachine machine;
  g_printed.clear();
  machine.GetHooks().m_print = Capture;
  gmRegisterStandardLibraries(&machine);
  const std::string script = "global tree = `" + tree + "`; print(system.DeleteFolder(tree, 1));";
  testing::internal::CaptureStdout();
  ASSERT_EQ(machine.RunText(script.c_str()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(machine.GetLog().empty());
  ASSERT_EQ(g_printed.size(), 1u);
  EXPECT_EQ(g_printed[0], "0 ");  // the folder itself stays: it is not empty
  EXPECT_EQ(out, "\nDeleteFile() returned '1'..\n");  // EPERM
  struct stat st;
  EXPECT_NE(stat((tree + "/a").c_str(), &st), 0) << "the other files are gone";
  EXPECT_NE(stat((tree + "/sub").c_str(), &st), 0);
  EXPECT_EQ(stat((tree + "/stuck").c_str(), &st), 0);

  ASSERT_TRUE(Shell("chattr -i '" + tree + "/stuck'"));
  g_printed.clear();
  ASSERT_EQ(machine.RunText(script.c_str()), 0);
  ASSERT_EQ(g_printed.size(), 1u);
  EXPECT_EQ(g_printed[0], "1 ");
  EXPECT_NE(stat(tree.c_str(), &st), 0);
}

}  // namespace
