#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace velm {

// Number of SDL 1.2 key values (0 .. 322) kept per keyboard snapshot.
constexpr int kKeyCount = 323;

// Every SDL 1.2 key symbol by its name without the SDLK_ prefix, plus the
// letters in upper case (which share the lower-case values).
void FillKeyNames(std::map<std::string, int32_t>& names);

}  // namespace velm
