#include "host/console.h"

#include <GL/gl.h>

#include <ctime>

#include "core/config_file.h"

#ifndef GL_SHADING_LANGUAGE_VERSION
#define GL_SHADING_LANGUAGE_VERSION 0x8B8C
#endif

namespace velm {

namespace {

constexpr size_t kReservedText = 16384;

const char* GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

Console::Console() {
    ConfigFile ini;
    if (ini.GetInt("LogConsoleToFile", "VirtualMachine") != 0) m_logFile = std::fopen("LOG.txt", "w");
    m_text.reserve(kReservedText);
    Greet(true);
}

Console::Console(const std::string& logPath, bool describeGl) {
    if (!logPath.empty()) m_logFile = std::fopen(logPath.c_str(), "w");
    m_text.reserve(kReservedText);
    Greet(describeGl);
}

Console::~Console() {
    if (m_logFile) std::fclose(m_logFile);
}

void Console::Greet(bool describeGl) {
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
    if (describeGl) {
        std::snprintf(buffer, sizeof buffer, "OpenGL version %s\n\tShading model: %s\n\tVendor: %s\n\tRenderer: %s\n",
                      GlString(GL_VERSION), GlString(GL_SHADING_LANGUAGE_VERSION), GlString(GL_VENDOR),
                      GlString(GL_RENDERER));
        Log(buffer);
    }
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
