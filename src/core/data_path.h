#pragma once
// Where a data file the engine reads is found. With no piece the engine runs
// in its own data folder and every relative path is the working directory's.
// A piece runs in its own folder; a file it does not have there is read from
// the engine's data folder, so a piece needs nothing but its main script.
#include <string>

namespace velm {

// The folder that reads fall back to; "" (the default) turns the fallback off.
void SetDataFallbackFolder(const std::string& folder);
const std::string& DataFallbackFolder();

// `path` itself when it is absolute, exists, or no fallback is set; else the
// same relative path in the fallback folder when something is there; else
// `path` unchanged, so a failure names the path that was asked for.
std::string DataPath(const std::string& path);

}  // namespace velm
