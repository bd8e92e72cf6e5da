#include "game/interest_curve_bind.h"

#include "game/interest_curve.h"
#include "host/bindings.h"

namespace velm {

namespace {

// InterestCurve(): arguments are ignored.
int NewInterestCurve(gmThread* t) {
    PushEngineObject(t, new InterestCurve());
    return GM_OK;
}

int Draw(gmThread*, InterestCurve*) {
    return GM_OK;
}

// Update(dt float): only the argument is checked.
int Update(gmThread* t, InterestCurve*) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    return GM_OK;
}

const gmFunctionEntry kInterestCurveMethods[] = {
    {"Draw", gmMethod<InterestCurve, Draw>, nullptr},
    {"Update", gmMethod<InterestCurve, Update>, nullptr},
};

const EngineType kInterestCurveType = {"InterestCurve", NewInterestCurve, kInterestCurveMethods,
                                       gmCountOf(kInterestCurveMethods)};

}  // namespace

void RegisterInterestCurveType(gmMachine* machine) {
    RegisterEngineType<InterestCurve>(machine, kInterestCurveType);
}

}  // namespace velm
