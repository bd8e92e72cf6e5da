/*
 * Checks how the virtual machine takes its settings at the start and again at each restart. The
 * fixture moves the process into a scratch folder, because files such as LOG.txt are named
 * relative to the current directory. A test writes or builds settings, starts the machine, and
 * compares the collector's values, the step time and the console text with them. Further tests
 * cover the log file switch and the hook that a restart calls.
 */
#include "host/virtual_machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Runs in a scratch folder: it holds the settings file, and the main script
// is missing there, so a start runs no script.
class VirtualMachineSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/velm_vm_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        // The old directory has to be recorded before this, since TearDown needs it to get back.
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        // Ends the capture first, so that a failure in the steps after it is visible. The process
        // then leaves the folder before it is deleted.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(chdir(m_oldCwd.c_str()), 0);
        std::system(("rm -rf " + m_dir).c_str());
    }
    // Replaces the whole file, so keys from an earlier call do not linger.
    void WriteIni(int fps, int work, int destructs, int soft, int hard) {
        std::ofstream(m_dir + "/main.ini") << "[Window]\nFPS = " << fps << "\n[VirtualMachine]\n"
                                           << "GC_WorkPerIncrement = " << work << "\n"
                                           << "GC_DestructPerIncrement = " << destructs << "\n"
                                           << "MemUsageSoft = " << soft << "\n"
                                           << "MemUsageHard = " << hard << "\n";
    }
    // What the machine runs with, and what the console said about it.
    static void ExpectRunningWith(velm::VirtualMachine& vm, int fps, int work, int destructs, int soft, int hard) {
        // Compares the same numbers in three places: the live collector, the step length and the
        // console. The step is the reciprocal of the rate, so 50 hz gives 0.02 seconds.
        gmGarbageCollector& gc = vm.m_machine->GetGC();
        EXPECT_EQ(gc.GetWorkPerIncrement(), work);
        EXPECT_EQ(gc.GetDestructPerIncrement(), destructs);
        EXPECT_EQ(gc.GetDesiredSoft(), soft);
        EXPECT_EQ(gc.GetDesiredHard(), hard);
        EXPECT_FLOAT_EQ(vm.m_stepSeconds, 1.0f / float(fps));
        const std::string& text = vm.m_console.m_text;
        // The lines of the latest start are the last ones.
        const std::string running = "Running at " + std::to_string(fps) + " hz, ";
        const std::string gcLine = "GC Works Per Increment: " + std::to_string(work) +
                                   ", GC Destructs Per Increment: " + std::to_string(destructs) + "\n";
        const std::string memLine = "Mem Usage Soft: " + std::to_string(soft) +
                                    " bytes, Mem Usage Hard: " + std::to_string(hard) + " bytes\n";
        // The console keeps the lines of earlier starts, so the search runs from the end. After a
        // restart from 50 to 30 hz both lines are present, and the 50 hz one must not be matched.
        size_t at = text.rfind("Running at ");
        // Has to stop the function here, because compare throws when its position lies beyond the
        // end of the text.
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.compare(at, running.size(), running), 0) << text.substr(at);
        EXPECT_NE(text.find(gcLine, at), std::string::npos) << text.substr(at);
        EXPECT_NE(text.find(memLine, at), std::string::npos) << text.substr(at);
    }

    std::string m_dir, m_oldCwd;
};

// Walks through three versions of the file. Running on with Update keeps the old values although
// the file has changed; Restart picks up the new ones. The last version has no [VirtualMachine]
// section, so its four values drop to 0.
TEST_F(VirtualMachineSettingsTest, RestartReadsTheSettingsFileAgain) {
    WriteIni(50, 111, 22, 3000000, 4000000);
    velm::VirtualMachine vm(nullptr, velm::Settings::Load(m_dir + "/main.ini"));
    vm.Start();
    ExpectRunningWith(vm, 50, 111, 22, 3000000, 4000000);

    // A changed file counts only from the next restart.
    WriteIni(30, 333, 44, 5000000, 6000000);
    vm.Update();
    ExpectRunningWith(vm, 50, 111, 22, 3000000, 4000000);
    vm.Restart();
    ExpectRunningWith(vm, 30, 333, 44, 5000000, 6000000);
    EXPECT_EQ(vm.m_settings.virtualMachine.gcWorkPerIncrement, 333);

    // Keys gone from the file read as 0 at the next restart.
    std::ofstream(m_dir + "/main.ini") << "[Window]\nFPS = 20\n";
    vm.Restart();
    ExpectRunningWith(vm, 20, 0, 0, 0, 0);
}

// These settings have no file behind them, and the scratch folder holds no main.ini either. A
// restart must therefore keep the values given to the constructor instead of reading everything as
// 0.
TEST_F(VirtualMachineSettingsTest, SettingsMadeByHandSurviveARestart) {
    velm::Settings settings;  // from no file
    settings.window.fps = 40;
    settings.virtualMachine.gcWorkPerIncrement = 7;
    settings.virtualMachine.gcDestructPerIncrement = 8;
    settings.virtualMachine.memUsageSoft = 900000;
    settings.virtualMachine.memUsageHard = 1000000;
    velm::VirtualMachine vm(nullptr, settings);
    vm.Start();
    ExpectRunningWith(vm, 40, 7, 8, 900000, 1000000);
    vm.Restart();
    ExpectRunningWith(vm, 40, 7, 8, 900000, 1000000);
}

TEST_F(VirtualMachineSettingsTest, ConsoleLogsToFileByTheSetting) {
    for (bool log : {false, true}) {
        // Removes the file from the previous round, so its presence at the end depends on this
        // round's setting.
        std::remove("LOG.txt");
        velm::Settings settings;
        settings.virtualMachine.logConsoleToFile = log;
        {
            // The inner block destroys the machine before the folder is checked, so the result
            // covers its whole life.
            velm::VirtualMachine vm(nullptr, settings);
            EXPECT_EQ(vm.m_console.m_logFile != nullptr, log);
        }
        EXPECT_EQ(access("LOG.txt", F_OK) == 0, log);
    }
}

}  // namespace

// The restart hook (the GUI forgets its windows there) runs once per restart,
// before the old machine's objects go.
TEST_F(VirtualMachineSettingsTest, RestartCallsTheRestartHookOnce) {
    // The hook captures nothing, so what it touches has to be static. The counter is set to 0
    // again below because a repeated run in the same process would find the old count.
    static int calls = 0;
    static int liveAtCall = -1;
    static velm::VirtualMachine* current = nullptr;
    calls = 0;
    velm::VirtualMachine vm(nullptr, velm::Settings());
    current = &vm;
    vm.m_onRestart = [] {
        ++calls;
        // The marker is set in the machine after the start. Finding it as an int proves that the
        // hook ran while the old globals still existed; after the restart the same name reads as
        // null.
        liveAtCall = current->m_machine->GetGlobal("g_marker").m_type == GM_INT ? 1 : 0;
    };
    vm.Start();
    vm.m_machine->SetGlobal("g_marker", gmVariable::Int(1));
    EXPECT_EQ(calls, 0);
    vm.Restart();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(liveAtCall, 1) << "called before the machine is reset";
    EXPECT_EQ(vm.m_machine->GetGlobal("g_marker").m_type, GM_NULL);
    // The marker is already gone by now, so just the count is checked.
    vm.Restart();
    EXPECT_EQ(calls, 2);
}
