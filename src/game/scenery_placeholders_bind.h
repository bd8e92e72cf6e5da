#pragma once
class gmMachine;
namespace velm {
// Scenery types still to be built: each holds its type id in the
// registration order, and its constructor fails with "\"<Name>\" is not built
// yet". Each is replaced by the real type's registration when it lands.
void RegisterAuroraType(gmMachine* machine);
void RegisterStarsType(gmMachine* machine);
void RegisterLanternType(gmMachine* machine);
void RegisterInterestCurveType(gmMachine* machine);
}  // namespace velm
