/*
 * Gives scripts the InterestCurve type through the shared draw-only template, so only Draw and
 * Update exist.
 */
#include "game/interest_curve_bind.h"

#include "game/interest_curve.h"
#include "game/scenery_bind.h"

namespace velm {

void RegisterInterestCurveType(gmMachine* machine) {
    RegisterDrawOnlySceneryType<InterestCurve>(machine, "InterestCurve");
}

}  // namespace velm
