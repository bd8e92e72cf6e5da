/*
 * Turns the outcome of stat into the words for a load failure, with an empty string when it finds
 * no problem.
 */
#include "core/path_problem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace velm {

std::string PathProblem(const char* path, struct stat* info) {
    struct stat found;
    if (stat(path, &found) != 0) return errno == ENOENT ? "not found" : std::strerror(errno);
    // Filled for a folder too, but left untouched when stat fails.
    if (info) *info = found;
    if (S_ISDIR(found.st_mode)) return "a folder, not a file";
    return std::string();
}

std::string UnreadableCause(const char* path) {
    const std::string problem = PathProblem(path);
    return problem.empty() ? "cannot be read" : problem;
}

}  // namespace velm
