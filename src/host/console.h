#pragma once
// The console's text: every line goes to standard output, to the in-memory
// text the console window shows, and optionally to LOG.txt.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "core/settings.h"

class gmMachine;

namespace velm {

class Console {
public:
    // Opens LOG.txt (replacing it) when "LogConsoleToFile" is set, then logs
    // the greeting, the local time and the renderer's description (the
    // renderer sits above the host, so its creator passes the text in).
    Console(const Settings& settings, const std::string& rendererDescription);
    // The same with the log file named directly; logPath empty means no file,
    // an empty description no description line.
    Console(const std::string& logPath, const std::string& rendererDescription);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The one way text reaches the console. A null text does nothing.
    void Log(const char* text, bool newline = true);
    // Text written as it is (machine log entries carry their own line ends).
    void Append(const char* text);

    // Shows or hides the console window; showing a hidden one scrolls it to
    // its end on the next draw.
    void SetVisible(bool visible) {
        if (visible && !m_visible) m_scrollToEnd = true;
        m_visible = visible;
    }

    // --- the command line (the window that shows it is a tool window above
    // the host; what a command does lives here and needs no GUI)

    // The longest history kept: older commands drop off the front.
    static constexpr size_t kHistorySize = 17;
    // The echo "> command" is cut to fit this many bytes, terminator included.
    static constexpr size_t kEchoBytes = 64;
    // A returned value's display text is cut to fit this many bytes.
    static constexpr size_t kResultBytes = 128;
    // A command that runs longer than this at once (milliseconds) is
    // stopped, and fails as any other command whose thread meets an error.
    static constexpr int kCommandTimeLimitMs = 3000;

    // What Enter on the command line does: echoes "> command", runs it and
    // empties the line.
    void SubmitCommandLine(gmMachine& machine);
    // Adds a non-empty command to the history, then compiles `command` + ";"
    // and runs it at once on a thread of its own. A compile error leaves its
    // messages in the machine's log for the next report; a run-time error
    // prints "Error: Command Failed" and clears the log; a finished command's
    // non-null result is printed. Its first run is stopped past
    // kCommandTimeLimitMs (or the machine's own limit when shorter). A command that yields, sleeps or blocks
    // goes on in later machine steps.
    void RunCommand(gmMachine& machine, const std::string& command);
    // Moves through the history by `step` (-1 older, +1 newer), staying
    // inside it, and puts that entry on the command line. Nothing happens
    // with an empty history.
    void StepHistory(int step);

    bool m_visible = false;
    bool m_scrollToEnd = false;
    std::string m_text;
    FILE* m_logFile = nullptr;
    int32_t m_commandThreadId = 0;  // 0 after a command failed
    std::string m_commandLine;
    std::deque<std::string> m_history;  // oldest first
    int32_t m_historyPos = 0;

private:
    void Greet(const std::string& rendererDescription);
};

}  // namespace velm
