#pragma once
// The console's text: every line goes to standard output, to the in-memory
// text the console window shows, and optionally to LOG.txt.
#include <cstdio>
#include <string>

#include "core/settings.h"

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

    bool m_visible = false;
    bool m_scrollToEnd = false;
    std::string m_text;
    FILE* m_logFile = nullptr;

private:
    void Greet(const std::string& rendererDescription);
};

}  // namespace velm
