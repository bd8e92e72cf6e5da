#include "render/camera_bind.h"

#include "host/bindings.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/vec_bind.h"

namespace velm {

namespace {

// The methods both cameras share, once per camera type.
template <class C>
int CamBegin(gmThread*, C* cam) {
    cam->Begin();
    return GM_OK;
}

template <class C>
int CamEnd(gmThread*, C* cam) {
    cam->End();
    return GM_OK;
}

template <class C>
int CamGetPos(gmThread* t, C* cam) {
    t->PushV3(cam->m_pos.x, cam->m_pos.y, cam->m_pos.z);
    return GM_OK;
}

template <class C>
int CamSetLookAt(gmThread* t, C* cam) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_VEC3);
    cam->SetLookAt(V3Param(t, 0));
    return GM_OK;
}

template <class C>
int CamSetNearFar(gmThread* t, C* cam) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_VEC2);
    const Vec2 nf = V2Param(t, 0);
    cam->m_nearPlane = nf.x;
    cam->m_farPlane = nf.y;
    return GM_OK;
}

// ------------------------------------------------------------------ Cam2d

int NewCam2d(gmThread* t) {
    PushEngineObject(t, new Cam2d());
    return GM_OK;
}

int Cam2dInitScreenSpace(gmThread*, Cam2d* cam) {
    const float w = g_window ? static_cast<float>(g_window->m_width) : 0.0f;
    const float h = g_window ? static_cast<float>(g_window->m_height) : 0.0f;
    cam->InitScreenSpace(w, h);
    return GM_OK;
}

int Cam2dInitScreenSpaceSize(gmThread* t, Cam2d* cam) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_VEC2);
    const Vec2 size = V2Param(t, 0);
    cam->InitScreenSpace(size.x, size.y);
    return GM_OK;
}

int Cam2dSetBounds(gmThread* t, Cam2d* cam) {
    GM_CHECK_NUM_PARAMS(t, 2);
    GM_CHECK_PARAM(t, 0, GM_VEC2);
    GM_CHECK_PARAM(t, 1, GM_VEC2);
    cam->m_boundsMin = V2Param(t, 0);
    cam->m_boundsMax = V2Param(t, 1);
    return GM_OK;
}

int Cam2dSetPos(gmThread* t, Cam2d* cam) {
    GM_CHECK_NUM_PARAMS(t, 1);
    if (t->ParamType(0) == GM_VEC3) {
        cam->m_pos = V3Param(t, 0);
    } else if (t->ParamType(0) == GM_VEC2) {
        const Vec2 p = V2Param(t, 0);
        cam->m_pos = {p.x, p.y, 0.0f};
    } else {
        return GM_EXCEPTION;
    }
    return GM_OK;
}

const gmFunctionEntry kCam2dMethods[] = {
    {"Begin", Method<Cam2d, CamBegin<Cam2d>>, nullptr},
    {"End", Method<Cam2d, CamEnd<Cam2d>>, nullptr},
    {"InitScreenSpace", Method<Cam2d, Cam2dInitScreenSpace>, nullptr},
    {"InitScreenSpaceSize", Method<Cam2d, Cam2dInitScreenSpaceSize>, nullptr},
    {"SetBounds", Method<Cam2d, Cam2dSetBounds>, nullptr},
    {"GetPos", Method<Cam2d, CamGetPos<Cam2d>>, nullptr},
    {"SetPos", Method<Cam2d, Cam2dSetPos>, nullptr},
    {"SetLookAt", Method<Cam2d, CamSetLookAt<Cam2d>>, nullptr},
    {"SetNearFar", Method<Cam2d, CamSetNearFar<Cam2d>>, nullptr},
};

const EngineType kCam2dType = {"Cam2d", NewCam2d, kCam2dMethods, gmCountOf(kCam2dMethods)};

// ------------------------------------------------------------------ Cam3d

int NewCam3d(gmThread* t) {
    PushEngineObject(t, new Cam3d());
    return GM_OK;
}

int Cam3dSetPos(gmThread* t, Cam3d* cam) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_VEC3);
    cam->m_pos = V3Param(t, 0);
    return GM_OK;
}

int Cam3dSetViewAngle(gmThread* t, Cam3d* cam) {
    GM_CHECK_NUM_PARAMS(t, 2);
    GM_CHECK_PARAM(t, 0, GM_FLOAT);
    GM_CHECK_PARAM(t, 1, GM_FLOAT);
    cam->m_viewAngle = t->Param(0).m_float;
    cam->m_aspect = t->Param(1).m_float;
    return GM_OK;
}

const gmFunctionEntry kCam3dMethods[] = {
    {"Begin", Method<Cam3d, CamBegin<Cam3d>>, nullptr},
    {"End", Method<Cam3d, CamEnd<Cam3d>>, nullptr},
    {"GetPos", Method<Cam3d, CamGetPos<Cam3d>>, nullptr},
    {"SetPos", Method<Cam3d, Cam3dSetPos>, nullptr},
    {"SetLookAt", Method<Cam3d, CamSetLookAt<Cam3d>>, nullptr},
    {"SetNearFar", Method<Cam3d, CamSetNearFar<Cam3d>>, nullptr},
    {"SetViewAngle", Method<Cam3d, Cam3dSetViewAngle>, nullptr},
};

const EngineType kCam3dType = {"Cam3d", NewCam3d, kCam3dMethods, gmCountOf(kCam3dMethods)};

}  // namespace

void RegisterCam2dType(gmMachine* machine) { RegisterEngineType<Cam2d>(machine, kCam2dType); }

void RegisterCam3dType(gmMachine* machine) { RegisterEngineType<Cam3d>(machine, kCam3dType); }

}  // namespace velm
