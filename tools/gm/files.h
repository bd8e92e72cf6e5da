// Reading and writing the gm tool's files: every failure is reported as a
// text that names the file.
#pragma once
#include <string>

// The whole of a regular file (a directory or anything unreadable fails);
// *a_error gets "cannot read PATH: reason".
bool ReadWholeFile(const std::string& a_path, std::string* a_out, std::string* a_error);

// Writes a_bytes to a_path. A new or regular output is written to a
// temporary file in its folder and renamed over it only when every write
// succeeded, so a failed build leaves the old output whole; any other output
// (a device, a pipe) is written in place with every error checked.
bool WriteWholeFile(const std::string& a_path, const std::string& a_bytes, std::string* a_error);

// True when both paths name one existing file (same device and inode).
bool SameFile(const std::string& a_a, const std::string& a_b);
