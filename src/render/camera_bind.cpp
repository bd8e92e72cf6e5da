/*
 * Makes the two camera classes usable from scripts. Function templates hold what both cameras
 * share and are instantiated once per type, while constructors and the setters that differ are
 * written out for each. Setters only store values in the camera; they reach GL when a script calls
 * Begin, so a change made between Begin and End shows at the next Begin. A failed parameter check
 * returns GM_EXCEPTION before the camera is touched.
 */
#include "render/camera_bind.h"

#include "host/bindings.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/vec.h"

namespace velm {

namespace {

// The methods both cameras share, once per camera type.
template <class C>
int CamBegin(gmThread*, C* cam) {
    // Pushes a projection matrix, so a script has to pair each Begin with an End on the same kind
    // of camera stack, innermost first.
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
    Vec3 target;
    if (!gmCheckNumParams(t, 1) || !gmCheckV3(t, 0, &target)) return GM_EXCEPTION;
    // Stores a direction, not the target: it is worked out from the current position, so a later
    // SetPos moves the view without re-aiming it. To aim at a point from a new position, set the
    // position first. From (0, 0, 5), the target (0, 0, 0) gives (0, 0, -1).
    cam->SetLookAt(target);
    return GM_OK;
}

template <class C>
int CamSetNearFar(gmThread* t, C* cam) {
    Vec2 nf;
    if (!gmCheckNumParams(t, 1) || !gmCheckV2(t, 0, &nf)) return GM_EXCEPTION;
    // One vector carries both planes: x is near, y is far.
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
    // Resets the planes, position and direction as well as the bounds, so custom values for these
    // have to be set afterwards. The window size is read once here; after a resize the script has
    // to call this again.
    cam->InitScreenSpace(w, h);
    return GM_OK;
}

int Cam2dInitScreenSpaceSize(gmThread* t, Cam2d* cam) {
    Vec2 size;
    if (!gmCheckNumParams(t, 1) || !gmCheckV2(t, 0, &size)) return GM_EXCEPTION;
    // The same reset with a size chosen by the script: (320, 200) gives bounds from (0, 0) to
    // (320, 200), whatever the window measures.
    cam->InitScreenSpace(size.x, size.y);
    return GM_OK;
}

int Cam2dSetBounds(gmThread* t, Cam2d* cam) {
    Vec2 boundsMin, boundsMax;
    // Both corners are read into locals first, so a bad second one does not leave the camera with
    // half of the new rectangle.
    if (!gmCheckNumParams(t, 2) || !gmCheckV2(t, 0, &boundsMin) || !gmCheckV2(t, 1, &boundsMax)) return GM_EXCEPTION;
    cam->m_boundsMin = boundsMin;
    cam->m_boundsMax = boundsMax;
    return GM_OK;
}

int Cam2dSetPos(gmThread* t, Cam2d* cam) {
    if (!gmCheckNumParams(t, 1)) return GM_EXCEPTION;
    // The parameter's type picks the form, since a 2D camera can be placed with or without a
    // depth.
    if (t->ParamType(0) == GM_VEC3) {
        Vec3 p;
        if (!gmCheckV3(t, 0, &p)) return GM_EXCEPTION;
        cam->m_pos = p;
    } else if (t->ParamType(0) == GM_VEC2) {
        Vec2 p;
        if (!gmCheckV2(t, 0, &p)) return GM_EXCEPTION;
        // A two-part position also resets z: (5, 7) becomes (5, 7, 0), even if z was set before.
        cam->m_pos = {p.x, p.y, 0.0f};
    } else {
        return GM_EXCEPTION;
    }
    return GM_OK;
}

const gmFunctionEntry kCam2dMethods[] = {
    {"Begin", gmMethod<Cam2d, CamBegin<Cam2d>>, nullptr},
    {"End", gmMethod<Cam2d, CamEnd<Cam2d>>, nullptr},
    {"InitScreenSpace", gmMethod<Cam2d, Cam2dInitScreenSpace>, nullptr},
    {"InitScreenSpaceSize", gmMethod<Cam2d, Cam2dInitScreenSpaceSize>, nullptr},
    {"SetBounds", gmMethod<Cam2d, Cam2dSetBounds>, nullptr},
    {"GetPos", gmMethod<Cam2d, CamGetPos<Cam2d>>, nullptr},
    {"SetPos", gmMethod<Cam2d, Cam2dSetPos>, nullptr},
    {"SetLookAt", gmMethod<Cam2d, CamSetLookAt<Cam2d>>, nullptr},
    {"SetNearFar", gmMethod<Cam2d, CamSetNearFar<Cam2d>>, nullptr},
};

const EngineType kCam2dType = {"Cam2d", NewCam2d, kCam2dMethods, gmCountOf(kCam2dMethods)};

// ------------------------------------------------------------------ Cam3d

int NewCam3d(gmThread* t) {
    PushEngineObject(t, new Cam3d());
    return GM_OK;
}

int Cam3dSetPos(gmThread* t, Cam3d* cam) {
    Vec3 pos;
    if (!gmCheckNumParams(t, 1) || !gmCheckV3(t, 0, &pos)) return GM_EXCEPTION;
    cam->m_pos = pos;
    return GM_OK;
}

int Cam3dSetViewAngle(gmThread* t, Cam3d* cam) {
    float viewAngle, aspect;
    if (!gmCheckNumParams(t, 2) || !gmCheckFloat(t, 0, &viewAngle) || !gmCheckFloat(t, 1, &aspect)) return GM_EXCEPTION;
    // The angle is in degrees and the aspect is width over height, as gluPerspective takes them;
    // an 800 x 600 view needs about 1.333. The aspect does not follow the window by itself.
    cam->m_viewAngle = viewAngle;
    cam->m_aspect = aspect;
    return GM_OK;
}

const gmFunctionEntry kCam3dMethods[] = {
    {"Begin", gmMethod<Cam3d, CamBegin<Cam3d>>, nullptr},
    {"End", gmMethod<Cam3d, CamEnd<Cam3d>>, nullptr},
    {"GetPos", gmMethod<Cam3d, CamGetPos<Cam3d>>, nullptr},
    {"SetPos", gmMethod<Cam3d, Cam3dSetPos>, nullptr},
    {"SetLookAt", gmMethod<Cam3d, CamSetLookAt<Cam3d>>, nullptr},
    {"SetNearFar", gmMethod<Cam3d, CamSetNearFar<Cam3d>>, nullptr},
    {"SetViewAngle", gmMethod<Cam3d, Cam3dSetViewAngle>, nullptr},
};

const EngineType kCam3dType = {"Cam3d", NewCam3d, kCam3dMethods, gmCountOf(kCam3dMethods)};

}  // namespace

void RegisterCam2dType(gmMachine* machine) { RegisterEngineType<Cam2d>(machine, kCam2dType); }

void RegisterCam3dType(gmMachine* machine) { RegisterEngineType<Cam3d>(machine, kCam3dType); }

}  // namespace velm
