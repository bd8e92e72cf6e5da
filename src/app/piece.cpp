/*
 * Resolves what the command line names into a folder and a script, and locates the engine's data.
 * FindPiece takes a folder or a regular file, while FindEngineDataFolder works outward from the
 * running executable, so the working directory has no part in it. Both use RealPath, which removes
 * links and ".." and yields "" on failure.
 */
#include "app/piece.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace velm {

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

std::string Parent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return path;
    return std::string(here) + "/" + path;
}

bool FindPiece(const std::string& given, Piece* piece, std::string* error) {
    if (IsFolder(given)) {
        piece->folder = RealPath(given);
        piece->mainScript = "main.gm";
        if (!IsFile(piece->folder + "/main.gm")) {
            *error = "'" + given + "' holds no main.gm";
            return false;
        }
        return true;
    }
    if (IsFile(given)) {
        // Links are resolved before the split, so a linked script runs in the folder of its
        // target.
        const std::string real = RealPath(given);
        piece->folder = Parent(real);
        // Skips the folder and its slash: "/a/b/x.gm" has folder "/a/b" and loses 5 characters.
        // For "/x.gm" the folder "/" is itself the slash, so only 1 is skipped.
        piece->mainScript = real.substr(piece->folder.size() + (piece->folder == "/" ? 0 : 1));
        return true;
    }
    *error = "'" + given + "' is neither a folder with a main.gm nor a script file";
    return false;
}

std::string FindEngineDataFolder() {
    const std::string exe = RealPath("/proc/self/exe");
    if (exe.empty()) return "";
    const std::string bin = Parent(exe);
    // Installed: PREFIX/bin/velm beside PREFIX/share/velm; built: a build
    // folder's bin/ inside the source tree, or the tree itself.
    for (const std::string& candidate : {bin + "/../share/velm", bin + "/../..", bin + "/.."}) {
        if (IsFile(candidate + "/common/ini/main.ini")) return RealPath(candidate);
    }
    return "";
}

}  // namespace velm
