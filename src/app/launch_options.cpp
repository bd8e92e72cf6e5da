/*
 * Turns the command line into a LaunchOptions, or into one message saying why it cannot.
 * ParseLaunchOptions resets the options and walks the arguments once, left to right; an option
 * with a value takes the following argument too, and ReadCount checks the numeric ones. The first
 * bad argument ends the walk, so after a failure the options may hold what was read before it.
 * Nothing is opened or printed here.
 */
#include "app/launch_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace velm {

namespace {

// A whole positive number no larger than `most`; false for anything else.
bool ReadCount(const char* text, int32_t most, int32_t* out) {
    if (!text || !*text) return false;
    // strtol reports overflow through errno but never clears it, so a stale error would reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The end check refuses trailing text such as "12x". The upper bound comes before the cast, so
    // the value fits, and a refused one leaves *out alone.
    if (errno != 0 || *end != 0 || value <= 0 || value > most) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

const char* LaunchUsage() {
    return "usage: velm [PIECE] [options]\n"
           "  PIECE               a folder holding main.gm, or a .gm file; without it the engine\n"
           "                      runs its own main script from the working directory\n"
           "  --watch             restart the piece when one of its .gm files changes\n"
           "  --frames N          run exactly N frames, then end (status 1 when a script error\n"
           "                      was logged, else 0)\n"
           "  --fixed-dt MS       every frame advances time by exactly MS milliseconds, as fast\n"
           "                      as the machine can draw\n"
           "  --screenshot FILE   write the last frame as a PNG when the run ends\n"
           "  --record FILE       record the input the piece receives, frame by frame\n"
           "  --replay FILE       play a recording back instead of reading the devices\n"
           "  --debug             run the script machine in debug mode (the debugger's windows)\n"
           "  --help              this text\n";
}

bool ParseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options, std::string* error) {
    *options = LaunchOptions();
    // Returns false so that a caller can set the message and leave in one statement; on success
    // the error string is not touched.
    auto fail = [error](const std::string& why) {
        *error = why;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Stepping i here keeps the loop from reading the value again as an argument of its own.
        auto needValue = [&](const char* what) {
            if (!value) return fail(arg + " needs " + what);
            ++i;
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a later bad argument still fails the call.
            options->help = true;
        } else if (arg == "--watch") {
            options->watch = true;
        } else if (arg == "--debug") {
            options->debug = true;
        } else if (arg == "--frames") {
            if (!needValue("a count of frames")) return false;
            if (!ReadCount(value, INT32_MAX, &options->frames))
                return fail("--frames needs a whole number above 0, not '" + std::string(value) + "'");
        } else if (arg == "--fixed-dt") {
            if (!needValue("a step in milliseconds")) return false;
            if (!ReadCount(value, 1000000, &options->fixedDtMs))
                return fail("--fixed-dt needs whole milliseconds above 0, not '" + std::string(value) + "'");
        } else if (arg == "--screenshot" || arg == "--record" || arg == "--replay") {
            if (!needValue("a file")) return false;
            if (!*value) return fail(arg + " needs a file");
            std::string& target = arg == "--screenshot" ? options->screenshot
                                  : arg == "--record"   ? options->record
                                                        : options->replay;
            // A repeated option replaces the earlier file.
            target = value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option and is taken as the piece.
            return fail("unknown option '" + arg + "'");
        } else if (options->piece.empty()) {
            options->piece = arg;
        } else {
            return fail("one piece at a time: '" + options->piece + "' and '" + arg + "'");
        }
    }
    // Checked after the walk, so the order of the two does not matter.
    if (!options->record.empty() && !options->replay.empty()) return fail("--record and --replay cannot go together");
    return true;
}

}  // namespace velm
