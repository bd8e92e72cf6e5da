#include "core/error_box.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace velm {

namespace {

struct Registered {
    ErrorBoxSink sink;
    bool modal = false;
};

volatile sig_atomic_t g_boxesClosed = 0;

Registered& Current() {
    static Registered current;
    return current;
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
// The text is passed as an argument, never through a shell. Returns the
// tool's exit status, or -1 when it did not run or did not exit normally.
int RunModal(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status;
    pid_t got;
    // Polled rather than waited for: a signal that ends the engine may come
    // just before a blocking wait would start, and the box must close then.
    const timespec pause = {0, 20 * 1000 * 1000};
    while ((got = waitpid(pid, &status, WNOHANG)) == 0 || (got < 0 && errno == EINTR)) {
        if (g_boxesClosed) {
            kill(pid, SIGTERM);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        nanosleep(&pause, nullptr);
    }
    if (got != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

bool DefaultErrorBox(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // Without a display nobody could answer the box: stderr is all there is.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || g_boxesClosed) return false;
    // Only the OK button's status counts as the user's answer: a tool that
    // cannot open the display also exits at once, with a status of its own.
    if (OnPath("zenity"))
        return RunModal({"zenity", "--error", "--no-markup", "--title=" + caption, "--text=" + text}) == 0;
    if (OnPath("xmessage"))  // the first button's status is 101
        return RunModal({"xmessage", "-center", "-title", caption, "-buttons", "OK", text}) == 101;
    return false;
}

void CloseErrorBoxes() { g_boxesClosed = 1; }

ErrorBoxSink SetErrorBoxSink(ErrorBoxSink sink, bool modal) {
    ErrorBoxSink old = std::move(Current().sink);
    Current().sink = std::move(sink);
    Current().modal = modal;
    return old;
}

bool ShowErrorBox(const char* caption, const char* format, ...) {
    if (!format) return false;
    char buffer[255];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);  // cuts long texts to 254 characters
    va_end(args);
    std::string cap = caption ? caption : "";
    // A copy: the sink may replace itself while it runs.
    const Registered current = Current();
    if (!current.sink) return DefaultErrorBox(cap, buffer);
    current.sink(cap, buffer);
    return current.modal;
}

}  // namespace velm
