/*
 * Lets scripts build, sort and sample a 2D spline. The functions check the script's parameters and
 * leave the work to CubicSpline2d, whose point list is the state they share. Points are addressed
 * by their place in that list, so adding, removing and sorting change both what an index means and
 * the shape of the curve.
 */
#include "render/cubic_spline2d_bind.h"

#include "host/bindings.h"
#include "render/cubic_spline2d.h"

namespace velm {

namespace {

int NewCubicSpline2d(gmThread* t) {
    PushEngineObject(t, new CubicSpline2d());
    return GM_OK;
}

int CalcPosAt(gmThread* t, CubicSpline2d* spline) {
    float at;
    if (!gmCheckNumParams(t, 1) || !gmCheckNumber(t, 0, &at)) return GM_EXCEPTION;
    // Out-of-range input is not an error: 1.5 is sampled as 1. With fewer than two points the
    // script receives (-1, -1), which a real curve point can also equal, so NumControlPts is the
    // way to tell.
    const Vec2 p = spline->CalcPosAt(at);
    t->PushV2(p.x, p.y);
    return GM_OK;
}

// An index outside the list gives null: the list is never read out of bounds.
int GetControlPt(gmThread* t, CubicSpline2d* spline) {
    int i;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &i)) return GM_EXCEPTION;
    // With three points, 0 to 2 are valid, while -1 and 3 push null. The negative test has to come
    // before the cast to size_t below.
    if (i < 0 || i >= spline->NumControlPts()) {
        t->PushNull();
        return GM_OK;
    }
    const Vec2 p = spline->m_points[static_cast<size_t>(i)];
    t->PushV2(p.x, p.y);
    return GM_OK;
}

int NumControlPts(gmThread* t, CubicSpline2d* spline) {
    t->PushInt(spline->NumControlPts());
    return GM_OK;
}

int AddControlPt(gmThread* t, CubicSpline2d* spline) {
    Vec2 p;
    if (!gmCheckNumParams(t, 1) || !gmCheckV2(t, 0, &p)) return GM_EXCEPTION;
    // The returned bool is not passed on: on a full spline the call still ends in GM_OK, and the
    // script can notice only by NumControlPts not growing.
    spline->AddControlPt(p);
    return GM_OK;
}

int RemoveControlPt(gmThread*, CubicSpline2d* spline) {
    spline->RemoveControlPt();
    return GM_OK;
}

int SortControlPtsByX(gmThread*, CubicSpline2d* spline) {
    // Reorders the list in place, so indices a script kept may name other points: x values 3, 1, 2
    // become 1, 2, 3, and index 0 changes from 3 to 1.
    spline->SortByX();
    return GM_OK;
}

int SortControlPtsByY(gmThread*, CubicSpline2d* spline) {
    spline->SortByY();
    return GM_OK;
}

const gmFunctionEntry kCubicSpline2dMethods[] = {
    {"CalcPosAt", gmMethod<CubicSpline2d, CalcPosAt>, nullptr},
    {"GetControlPt", gmMethod<CubicSpline2d, GetControlPt>, nullptr},
    {"NumControlPts", gmMethod<CubicSpline2d, NumControlPts>, nullptr},
    {"AddControlPt", gmMethod<CubicSpline2d, AddControlPt>, nullptr},
    {"RemoveControlPt", gmMethod<CubicSpline2d, RemoveControlPt>, nullptr},
    {"SortControlPtsByX", gmMethod<CubicSpline2d, SortControlPtsByX>, nullptr},
    {"SortControlPtsByY", gmMethod<CubicSpline2d, SortControlPtsByY>, nullptr},
};

const EngineType kCubicSpline2dType = {"CubicSpline2d", NewCubicSpline2d, kCubicSpline2dMethods,
                                       gmCountOf(kCubicSpline2dMethods)};

}  // namespace

void RegisterCubicSpline2dType(gmMachine* machine) {
    RegisterEngineType<CubicSpline2d>(machine, kCubicSpline2dType);
}

}  // namespace velm
