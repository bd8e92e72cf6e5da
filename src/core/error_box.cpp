#include "core/error_box.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace velm {

namespace {

ErrorBoxSink& Sink() {
    static ErrorBoxSink sink;
    return sink;
}

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p(path);
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Runs argv and waits for it: the box is modal, as on the desktop it imitates.
// The text is passed as an argument, never through a shell.
void RunModal(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void DefaultErrorBox(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // Without a display nobody could answer the box: stderr is all there is.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    if (OnPath("zenity"))
        RunModal({"zenity", "--error", "--no-markup", "--title=" + caption, "--text=" + text});
    else if (OnPath("xmessage"))
        RunModal({"xmessage", "-center", "-title", caption, "-buttons", "OK", text});
}

ErrorBoxSink SetErrorBoxSink(ErrorBoxSink sink) {
    ErrorBoxSink old = Sink();
    Sink() = std::move(sink);
    return old;
}

void ShowErrorBox(const char* caption, const char* format, ...) {
    if (!format) return;
    char buffer[255];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);  // cuts long texts to 254 characters
    va_end(args);
    std::string cap = caption ? caption : "";
    if (Sink())
        Sink()(cap, buffer);
    else
        DefaultErrorBox(cap, buffer);
}

}  // namespace velm
