#pragma once
// Why a path given for a file to read is not one, in the words every load
// failure line uses.
#include <string>

struct stat;

namespace velm {

// "not found", "a folder, not a file", or the system's words when stat itself
// fails; "" when the path names something that is not a folder (whether it
// reads is the caller's to find out). `info`, when given, receives what stat
// found.
std::string PathProblem(const char* path, struct stat* info = nullptr);
// For a file that could not be read: its PathProblem, or "cannot be read".
std::string UnreadableCause(const char* path);

}  // namespace velm
