#include "render/camera_bind.h"

#include "host/bindings.h"
#include "platform/window.h"
#include "render/bind_util.h"
#include "render/camera.h"

namespace velm {

int g_cam2dType = 0;
int g_cam3dType = 0;

namespace {

// The methods both cameras share, once per camera type: `this` must be a
// camera of that type, else the call fails without a message.
template <class C, int* Type>
int CamBegin(gmThread* t) {
    C* cam = ThisObject<C>(t, *Type);
    if (!cam) return GM_EXCEPTION;
    cam->Begin();
    return GM_OK;
}

template <class C, int* Type>
int CamEnd(gmThread* t) {
    C* cam = ThisObject<C>(t, *Type);
    if (!cam) return GM_EXCEPTION;
    cam->End();
    return GM_OK;
}

template <class C, int* Type>
int CamGetPos(gmThread* t) {
    C* cam = ThisObject<C>(t, *Type);
    if (!cam) return GM_EXCEPTION;
    t->PushV3(cam->m_pos.x, cam->m_pos.y, cam->m_pos.z);
    return GM_OK;
}

template <class C, int* Type>
int CamSetLookAt(gmThread* t) {
    C* cam = ThisObject<C>(t, *Type);
    if (!cam) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_VEC3)) return GM_EXCEPTION;
    cam->SetLookAt(V3Param(t, 0));
    return GM_OK;
}

template <class C, int* Type>
int CamSetNearFar(gmThread* t) {
    C* cam = ThisObject<C>(t, *Type);
    if (!cam) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_VEC2)) return GM_EXCEPTION;
    const Vec2 nf = V2Param(t, 0);
    cam->m_nearPlane = nf.x;
    cam->m_farPlane = nf.y;
    return GM_OK;
}

// ------------------------------------------------------------------ Cam2d

int NewCam2d(gmThread* t) {
    PushEngineObject(t, g_cam2dType, new Cam2d());
    return GM_OK;
}

int Cam2dInitScreenSpace(gmThread* t) {
    Cam2d* cam = ThisObject<Cam2d>(t, g_cam2dType);
    if (!cam) return GM_EXCEPTION;
    const float w = g_window ? static_cast<float>(g_window->m_width) : 0.0f;
    const float h = g_window ? static_cast<float>(g_window->m_height) : 0.0f;
    cam->InitScreenSpace(w, h);
    return GM_OK;
}

int Cam2dInitScreenSpaceSize(gmThread* t) {
    Cam2d* cam = ThisObject<Cam2d>(t, g_cam2dType);
    if (!cam) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_VEC2)) return GM_EXCEPTION;
    const Vec2 size = V2Param(t, 0);
    cam->InitScreenSpace(size.x, size.y);
    return GM_OK;
}

int Cam2dSetBounds(gmThread* t) {
    Cam2d* cam = ThisObject<Cam2d>(t, g_cam2dType);
    if (!cam) return GM_EXCEPTION;
    if (!CheckNumParams(t, 2) || !CheckParam(t, 0, GM_VEC2) || !CheckParam(t, 1, GM_VEC2)) return GM_EXCEPTION;
    cam->m_boundsMin = V2Param(t, 0);
    cam->m_boundsMax = V2Param(t, 1);
    return GM_OK;
}

int Cam2dSetPos(gmThread* t) {
    Cam2d* cam = ThisObject<Cam2d>(t, g_cam2dType);
    if (!cam) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1)) return GM_EXCEPTION;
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
    {"Begin", CamBegin<Cam2d, &g_cam2dType>, nullptr},
    {"End", CamEnd<Cam2d, &g_cam2dType>, nullptr},
    {"InitScreenSpace", Cam2dInitScreenSpace, nullptr},
    {"InitScreenSpaceSize", Cam2dInitScreenSpaceSize, nullptr},
    {"SetBounds", Cam2dSetBounds, nullptr},
    {"GetPos", CamGetPos<Cam2d, &g_cam2dType>, nullptr},
    {"SetPos", Cam2dSetPos, nullptr},
    {"SetLookAt", CamSetLookAt<Cam2d, &g_cam2dType>, nullptr},
    {"SetNearFar", CamSetNearFar<Cam2d, &g_cam2dType>, nullptr},
};

// ------------------------------------------------------------------ Cam3d

int NewCam3d(gmThread* t) {
    PushEngineObject(t, g_cam3dType, new Cam3d());
    return GM_OK;
}

int Cam3dSetPos(gmThread* t) {
    Cam3d* cam = ThisObject<Cam3d>(t, g_cam3dType);
    if (!cam) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_VEC3)) return GM_EXCEPTION;
    cam->m_pos = V3Param(t, 0);
    return GM_OK;
}

int Cam3dSetViewAngle(gmThread* t) {
    Cam3d* cam = ThisObject<Cam3d>(t, g_cam3dType);
    if (!cam) return GM_EXCEPTION;
    if (!CheckNumParams(t, 2) || !CheckParam(t, 0, GM_FLOAT) || !CheckParam(t, 1, GM_FLOAT)) return GM_EXCEPTION;
    cam->m_viewAngle = t->Param(0).m_float;
    cam->m_aspect = t->Param(1).m_float;
    return GM_OK;
}

const gmFunctionEntry kCam3dMethods[] = {
    {"Begin", CamBegin<Cam3d, &g_cam3dType>, nullptr},
    {"End", CamEnd<Cam3d, &g_cam3dType>, nullptr},
    {"GetPos", CamGetPos<Cam3d, &g_cam3dType>, nullptr},
    {"SetPos", Cam3dSetPos, nullptr},
    {"SetLookAt", CamSetLookAt<Cam3d, &g_cam3dType>, nullptr},
    {"SetNearFar", CamSetNearFar<Cam3d, &g_cam3dType>, nullptr},
    {"SetViewAngle", Cam3dSetViewAngle, nullptr},
};

}  // namespace

void RegisterCam2dType(gmMachine* machine) {
    const gmFunctionEntry constructor = {"Cam2d", NewCam2d, nullptr};
    machine->AddLibrary(nullptr, &constructor, 1);
    g_cam2dType = machine->NewUserType("Cam2d");
    machine->AddTypeMethods(g_cam2dType, kCam2dMethods, int(sizeof kCam2dMethods / sizeof kCam2dMethods[0]));
    SetEngineTypeCallbacks<Cam2d>(machine, g_cam2dType);
}

void RegisterCam3dType(gmMachine* machine) {
    const gmFunctionEntry constructor = {"Cam3d", NewCam3d, nullptr};
    machine->AddLibrary(nullptr, &constructor, 1);
    g_cam3dType = machine->NewUserType("Cam3d");
    machine->AddTypeMethods(g_cam3dType, kCam3dMethods, int(sizeof kCam3dMethods / sizeof kCam3dMethods[0]));
    SetEngineTypeCallbacks<Cam3d>(machine, g_cam3dType);
}

}  // namespace velm
