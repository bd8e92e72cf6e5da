#include "host/console.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

namespace velm {

namespace {

constexpr size_t kReservedText = 16384;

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

}  // namespace velm
