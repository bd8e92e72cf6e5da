#include "render/cubic_spline2d_bind.h"

#include "host/bindings.h"
#include "render/cubic_spline2d.h"
#include "render/vec_bind.h"

namespace velm {

namespace {

int NewCubicSpline2d(gmThread* t) {
    PushEngineObject(t, new CubicSpline2d());
    return GM_OK;
}

int CalcPosAt(gmThread* t, CubicSpline2d* spline) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_FLOAT_OR_INT);
    const Vec2 p = spline->CalcPosAt(gmToFloat(t->Param(0)));
    t->PushV2(p.x, p.y);
    return GM_OK;
}

// An index outside the list gives null: the list is never read out of bounds.
int GetControlPt(gmThread* t, CubicSpline2d* spline) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    const int32_t i = t->ParamInt(0);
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
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_VEC2);
    spline->AddControlPt(V2Param(t, 0));
    return GM_OK;
}

int RemoveControlPt(gmThread*, CubicSpline2d* spline) {
    spline->RemoveControlPt();
    return GM_OK;
}

int SortControlPtsByX(gmThread*, CubicSpline2d* spline) {
    spline->SortByX();
    return GM_OK;
}

int SortControlPtsByY(gmThread*, CubicSpline2d* spline) {
    spline->SortByY();
    return GM_OK;
}

const gmFunctionEntry kCubicSpline2dMethods[] = {
    {"CalcPosAt", Method<CubicSpline2d, CalcPosAt>, nullptr},
    {"GetControlPt", Method<CubicSpline2d, GetControlPt>, nullptr},
    {"NumControlPts", Method<CubicSpline2d, NumControlPts>, nullptr},
    {"AddControlPt", Method<CubicSpline2d, AddControlPt>, nullptr},
    {"RemoveControlPt", Method<CubicSpline2d, RemoveControlPt>, nullptr},
    {"SortControlPtsByX", Method<CubicSpline2d, SortControlPtsByX>, nullptr},
    {"SortControlPtsByY", Method<CubicSpline2d, SortControlPtsByY>, nullptr},
};

const EngineType kCubicSpline2dType = {"CubicSpline2d", NewCubicSpline2d, kCubicSpline2dMethods,
                                       gmCountOf(kCubicSpline2dMethods)};

}  // namespace

void RegisterCubicSpline2dType(gmMachine* machine) {
    RegisterEngineType<CubicSpline2d>(machine, kCubicSpline2dType);
}

}  // namespace velm
