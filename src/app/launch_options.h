#pragma once
// What the command line asks of the engine. With no arguments it runs its
// own main script from the working directory, exactly as it always has;
// everything here is opt-in.
#include <cstdint>
#include <string>

namespace velm {

struct LaunchOptions {
    // A folder holding main.gm, or a .gm file; "" runs the engine's own script.
    std::string piece;
    // Filled once the piece is found: its main script, relative to its
    // folder, in which the engine then runs.
    std::string pieceScript;
    bool watch = false;
    bool debug = false;
    // Frames to run before ending (0: until closed).
    int32_t frames = 0;
    // Every frame advances time by exactly this many ms (0: real time).
    int32_t fixedDtMs = 0;
    std::string screenshot;
    std::string record;
    std::string replay;
    bool help = false;

    // Capture runs end on their own and must never wait for a person.
    bool Headless() const { return frames > 0 || !screenshot.empty(); }
};

// Reads argv; false with the reason in `error` when something is wrong.
bool ParseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options, std::string* error);

// The text of --help.
const char* LaunchUsage();

}  // namespace velm
