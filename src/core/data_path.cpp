/*
 * Looks for a relative path in the working directory first, then in one process-wide fallback
 * folder, checking the disk on each call.
 */
#include "core/data_path.h"

#include <unistd.h>

namespace velm {

namespace {

std::string& Fallback() {
    // Built on first use, so a caller running during static initialisation still finds a
    // constructed string.
    static std::string folder;
    return folder;
}

}  // namespace

void SetDataFallbackFolder(const std::string& folder) {
    Fallback() = folder;
}

const std::string& DataFallbackFolder() {
    return Fallback();
}

std::string DataPath(const std::string& path) {
    const std::string& folder = Fallback();
    if (folder.empty() || path.empty() || path[0] == '/') return path;
    if (access(path.c_str(), F_OK) == 0) return path;
    std::string inFallback = folder + "/" + path;
    if (access(inFallback.c_str(), F_OK) == 0) return inFallback;
    return path;
}

}  // namespace velm
