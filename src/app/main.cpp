/*
 * Turns the command line into one run of the engine. The options are parsed first, a named piece
 * is then found and entered, and a Core built from the updated options is initialised, looped and
 * shut down. EnterPiece changes both the options and the process's working directory, so it has to
 * finish before the Core is constructed. Usage errors and a piece that cannot be entered end with
 * status 2.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core.h"
#include "app/launch_options.h"
#include "app/piece.h"
#include "core/data_path.h"

namespace {

// A piece runs in its folder; paths given on the command line keep meaning
// what they meant where the command was typed.
bool EnterPiece(velm::LaunchOptions& options) {
    velm::Piece piece;
    std::string error;
    if (!velm::FindPiece(options.piece, &piece, &error)) {
        std::fprintf(stderr, "velm: %s\n", error.c_str());
        return false;
    }
    // Done before chdir: "out.png" typed in /work must stay /work/out.png. An option left empty
    // stays empty, so it still counts as not given.
    for (std::string* path : {&options.screenshot, &options.record, &options.replay})
        *path = velm::AbsolutePath(*path);
    const std::string engineData = velm::FindEngineDataFolder();
    if (engineData.empty())
        std::fprintf(stderr, "velm: the engine's data folder was not found beside the executable; "
                             "the piece must bring all its data\n");
    velm::SetDataFallbackFolder(engineData);
    if (chdir(piece.folder.c_str()) != 0) {
        std::fprintf(stderr, "velm: cannot enter '%s': %s\n", piece.folder.c_str(), std::strerror(errno));
        return false;
    }
    options.piece = piece.folder;
    options.pieceScript = piece.mainScript;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    velm::LaunchOptions options;
    std::string error;
    if (!velm::ParseLaunchOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "velm: %s\n%s", error.c_str(), velm::LaunchUsage());
        return 2;
    }
    if (options.help) {
        std::printf("%s", velm::LaunchUsage());
        return 0;
    }
    if (!options.piece.empty() && !EnterPiece(options)) return 2;

    velm::Core core(options);
    core.Init();
    // Start-up failed (no window or no usable GL): the reason was shown.
    if (!core.m_started) {
        core.Shutdown();
        // A status of 0 is turned into 1 here, so a calling shell sees the failure.
        return core.m_exitStatus != 0 ? core.m_exitStatus : 1;
    }
    core.MainLoop();
    core.Shutdown();
    return core.m_exitStatus;
}
