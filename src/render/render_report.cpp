/*
 * Formats a printf-style message, cut to 511 characters, and sends it to the script host's console
 * if there is one, else to standard output.
 */
#include "render/render_report.h"

#include <cstdarg>
#include <cstdio>

#include "host/virtual_machine.h"

namespace velm {

void ReportRenderProblem(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (g_virtualMachine) {
        g_virtualMachine->m_console.Log(line);
    } else {
        std::printf("%s\n", line);
    }
    std::fflush(stdout);
}

}  // namespace velm
