// The host's side of stopping scripts: the time limit from the settings file
// and the interrupt a signal handler asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/virtual_machine.h"
#include "script/api.h"
#include "temp_folder.h"

namespace {

// A scratch folder holding the settings file; no main script there.
class VmInterruptTest : public ::testing::Test {
protected:
    void SetUp() override { testing::internal::CaptureStdout(); }
    void TearDown() override { testing::internal::GetCapturedStdout(); }
    WorkingFolder m_folder{"velm_vmint"};
    const std::string m_dir = m_folder.Path();
};

TEST_F(VmInterruptTest, ScriptTimeLimitFromTheSettingsStopsASpinningThread) {
    std::ofstream(m_dir + "/main.ini") << "[VirtualMachine]\nScriptTimeLimitMs = 40\n";
    velm::VirtualMachine vm(nullptr, velm::Settings::Load(m_dir + "/main.ini"));
    vm.Start();
    EXPECT_EQ(vm.m_machine->GetRunTimeLimit(), 40);
    int id = 0;
    ASSERT_EQ(vm.m_machine->RunText("global t = 0;\nwhile (1) { t = t + 1; }\n", &id, false), 0);
    vm.Update();  // runs the thread until the limit stops it
    EXPECT_EQ(vm.m_machine->LookupThread(id), nullptr);
    const size_t before = vm.m_console.m_text.size();
    vm.Update();  // reports it
    const std::string report = vm.m_console.m_text.substr(before);
    EXPECT_NE(report.find("[GM Run-time Error]:"), std::string::npos) << report;
    EXPECT_NE(report.find("script ran longer than 40 ms"), std::string::npos) << report;
    EXPECT_NE(report.find("callstack.."), std::string::npos) << report;
    EXPECT_GT(vm.m_machine->GetGlobal("t").m_int, 0);

    // Without the key, after a restart: no limit.
    std::ofstream(m_dir + "/main.ini") << "[VirtualMachine]\n";
    vm.Restart();
    EXPECT_EQ(vm.m_machine->GetRunTimeLimit(), 0);
}

int InterruptMe(gmThread*) {
    // From inside the running script, as a signal handler would be.
    return velm::VirtualMachine::InterruptRunningScript() ? GM_OK : GM_EXCEPTION;
}

TEST_F(VmInterruptTest, InterruptRunningScriptStopsOnlyWhileAScriptRuns) {
    velm::VirtualMachine vm(nullptr, velm::Settings{});
    vm.Start();
    EXPECT_FALSE(velm::VirtualMachine::InterruptRunningScript());  // nothing runs
    const gmFunctionEntry entries[] = {{"interruptMe", InterruptMe, nullptr}};
    vm.m_machine->AddLibrary(nullptr, entries, 1);
    int id = 0;
    ASSERT_EQ(vm.m_machine->RunText("global n = 0;\ninterruptMe();\nwhile (1) { n = n + 1; }\n", &id), 0);
    EXPECT_EQ(vm.m_machine->LookupThread(id), nullptr);
    ASSERT_FALSE(vm.m_machine->GetLog().empty());
    EXPECT_EQ(vm.m_machine->GetLog().front(), "script interrupted\r\n");
    // Stopped at the first loop end or call after the request.
    EXPECT_LE(vm.m_machine->GetGlobal("n").m_int, 1);
}

}  // namespace
