#pragma once
// The frame as a PNG file: what headless runs leave for a person or a test.
#include <string>

namespace velm {

// Reads the back buffer (width x height from the bottom-left) and writes it
// to `path` as PNG, replacing a file that is there. "" when written, else why not.
std::string SaveBackBufferPng(const std::string& path, int width, int height);

}  // namespace velm
