#pragma once
// Cameras put both the view (look-at) and the projection into GL's
// projection matrix, leaving the modelview matrix to the drawing code.
// Begin pushes one projection matrix and End pops it, so cameras nest.
#include "core/handle.h"
#include "render/vec.h"

namespace velm {

class CamBase {
public:
    virtual ~CamBase() = default;

    virtual void Begin() = 0;
    virtual void End() = 0;

    // dir = the unit vector from pos towards target. A target at pos itself
    // has no direction: dir keeps its previous value.
    void SetLookAt(Vec3 target);

    float m_nearPlane = 0.1f;
    float m_farPlane = 100.0f;
    Vec3 m_pos{0.0f, 0.0f, 1.0f};
    Vec3 m_dir{0.0f, 0.0f, -1.0f};

protected:
    // Multiplies gluLookAt(pos, pos + dir, up (0, 1, 0)) onto the projection.
    void ApplyLookAt() const;
};

// Orthographic: the bounds rectangle maps onto the viewport.
class Cam2d : public CamBase, public HandledObj<Cam2d> {
public:
    // Projection = look-at x ortho; leaves the matrix mode at GL_MODELVIEW.
    void Begin() override;
    // Pops the projection; the matrix mode stays GL_PROJECTION.
    void End() override;

    // Window pixels, origin bottom-left, y up, depth -150..150.
    void InitScreenSpace(float width, float height);

    Vec2 m_boundsMin{0.0f, 0.0f};  // left, bottom
    Vec2 m_boundsMax{0.0f, 0.0f};  // right, top
};

// Perspective with a vertical field of view in degrees.
class Cam3d : public CamBase, public HandledObj<Cam3d> {
public:
    // Projection = perspective x look-at; the matrix mode stays GL_PROJECTION.
    void Begin() override;
    void End() override;

    float m_viewAngle = 45.0f;
    float m_aspect = 1.0f;
};

}  // namespace velm
