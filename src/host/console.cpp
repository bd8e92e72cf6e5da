#include "host/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "script/machine.h"

namespace velm {

namespace {

constexpr size_t kReservedText = 16384;

// The longest prefix of `text` that fits `bytes` bytes with a terminator and
// does not end inside a UTF-8 sequence.
std::string CutToFit(const std::string& text, size_t bytes) {
    if (text.size() < bytes) return text;
    size_t n = bytes - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// Watches the machine's exception events while a command's thread runs: a
// finished thread and a failed one both end killed, only this event tells
// them apart. Other events (and these) still reach the callback that was
// installed before.
class CommandWatch {
public:
    CommandWatch(gmMachine& machine, int threadId)
        : m_machine(machine), m_threadId(threadId), m_previous(machine.GetHooks().m_machineCallback),
          m_outer(s_current) {
        s_current = this;
        machine.GetHooks().m_machineCallback = &CommandWatch::Event;
    }
    ~CommandWatch() {
        // A callback installed meanwhile (a debug session) is left alone.
        if (m_machine.GetHooks().m_machineCallback == &CommandWatch::Event)
            m_machine.GetHooks().m_machineCallback = m_previous;
        s_current = m_outer;
    }
    CommandWatch(const CommandWatch&) = delete;
    CommandWatch& operator=(const CommandWatch&) = delete;

    bool Failed() const { return m_failed; }

private:
    static bool Event(gmMachine* machine, int event, gmThread* thread) {
        CommandWatch* watch = s_current;
        if (!watch) return false;
        if (event == GM_MACHINE_EXCEPTION && machine == &watch->m_machine && thread &&
            thread->GetId() == watch->m_threadId)
            watch->m_failed = true;
        return watch->m_previous ? watch->m_previous(machine, event, thread) : false;
    }

    static CommandWatch* s_current;
    gmMachine& m_machine;
    int m_threadId;
    gmMachineCallback m_previous;
    CommandWatch* m_outer;
    bool m_failed = false;
};

CommandWatch* CommandWatch::s_current = nullptr;

}  // namespace

Console::Console(const Settings& settings, const std::string& rendererDescription)
    : Console(settings.virtualMachine.logConsoleToFile ? "LOG.txt" : "", rendererDescription) {}

Console::Console(const std::string& logPath, const std::string& rendererDescription) {
    int openError = 0;
    if (!logPath.empty() && !(m_logFile = std::fopen(logPath.c_str(), "w"))) openError = errno;
    m_text.reserve(kReservedText);
    Greet(rendererDescription);
    // Logging goes on without the file; the user learns it is not written.
    if (openError) {
        const std::string line = "Cannot write the console log '" + logPath + "': " + std::strerror(openError);
        Log(line.c_str());
    }
}

Console::~Console() {
    if (m_logFile) std::fclose(m_logFile);
}

void Console::Greet(const std::string& rendererDescription) {
    Log("Hello Professor!");
    char buffer[256];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    // asctime's layout, with its own line end.
    std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y\n", &local);
    std::snprintf(buffer, sizeof buffer, "The current local time is: %s", stamp);
    Log(buffer);
    if (!rendererDescription.empty()) Log(rendererDescription.c_str());
}

void Console::Log(const char* text, bool newline) {
    if (!text) return;
    if (newline)
        std::printf("[CONSOLE] %s\n", text);
    else
        std::printf("%s", text);
    // Lines show up at once even when standard output is a file or a pipe.
    std::fflush(stdout);
    m_text += text;
    if (newline) m_text += '\n';
    if (m_logFile) {
        std::fputs(text, m_logFile);
        if (newline) std::fputc('\n', m_logFile);
        std::fflush(m_logFile);
    }
    m_scrollToEnd = true;
}

void Console::Append(const char* text) {
    if (!text) return;
    std::printf("%s", text);
    std::fflush(stdout);
    m_text += text;
    if (m_logFile) {
        std::fputs(text, m_logFile);
        std::fflush(m_logFile);
    }
    m_scrollToEnd = true;
}

void Console::SubmitCommandLine(gmMachine& machine) {
    Log(CutToFit("> " + m_commandLine, kEchoBytes).c_str());
    // The command may log (and so grow m_text) while the line is still read.
    const std::string command = m_commandLine;
    RunCommand(machine, command);
    m_commandLine.clear();
}

void Console::RunCommand(gmMachine& machine, const std::string& command) {
    if (!command.empty()) {
        if (m_history.size() >= kHistorySize) m_history.pop_front();
        m_history.push_back(command);
    }
    m_historyPos = static_cast<int32_t>(m_history.size());

    // The whole command compiles, however long: only its echo is cut.
    const std::string text = command + ";";
    int threadId = 0;
    if (machine.RunText(text.c_str(), &threadId, false, nullptr) != 0 || threadId == 0) return;
    gmThread* thread = machine.LookupThread(threadId);
    if (!thread) return;
    m_commandThreadId = threadId;

    gmVariable result = gmVariable::Null();
    bool failed;
    {
        CommandWatch watch(machine, threadId);
        const int limit = machine.GetRunTimeLimit();
        machine.SetRunTimeLimit(limit > 0 && limit < kCommandTimeLimitMs ? limit : kCommandTimeLimitMs);
        machine.Execute(thread, &result);
        machine.SetRunTimeLimit(limit);
        failed = watch.Failed();
    }
    // A thread kept for a debugger after its error counts as failed too.
    if (gmThread* kept = machine.LookupThread(threadId)) failed = failed || kept->GetState() == GM_THREAD_EXCEPTION;
    if (failed) {
        Log("Error: Command Failed");
        m_commandThreadId = 0;
        machine.ClearLog();
        return;
    }
    // Still alive: it yielded, sleeps or blocks, and has no result yet.
    if (machine.LookupThread(threadId) || result.IsNull()) return;
    char buffer[kResultBytes];
    // A string is its own display text, whole: cut it like the others.
    const char* shown = gmDisplayText(&machine, result, buffer, static_cast<int>(sizeof buffer));
    Log(CutToFit(shown, kResultBytes).c_str());
}

void Console::StepHistory(int step) {
    if (m_history.empty()) return;
    const int32_t last = static_cast<int32_t>(m_history.size()) - 1;
    m_historyPos = std::min(std::max(m_historyPos + step, 0), last);
    m_commandLine = m_history[static_cast<size_t>(m_historyPos)];
}

}  // namespace velm
