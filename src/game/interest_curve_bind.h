#pragma once
class gmMachine;
namespace velm {
// The script type "InterestCurve", the last type registered: every call
// runs, and none does anything.
void RegisterInterestCurveType(gmMachine* machine);
}  // namespace velm
