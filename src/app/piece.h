#pragma once
// A piece: a folder with a main.gm (or one .gm file) that the engine runs in
// place of its own main script. It runs in its folder; the data it does not
// have there comes from the engine's data folder.
#include <string>

namespace velm {

struct Piece {
    std::string folder;      // absolute
    std::string mainScript;  // relative to the folder, e.g. "main.gm"
};

// Finds the piece's folder and main script; false with the reason otherwise.
bool FindPiece(const std::string& given, Piece* piece, std::string* error);

// The engine's data folder (the one holding common/), found from where the
// executable lies: beside an installed velm under ../share/velm, or the
// source tree a build's bin/ sits in. "" when none is found.
std::string FindEngineDataFolder();

// `path` made absolute against the working directory (as given when it is
// already absolute or empty).
std::string AbsolutePath(const std::string& path);

}  // namespace velm
