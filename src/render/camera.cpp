#include "render/camera.h"

#include <cmath>

#include "render/gl.h"

namespace velm {

void CamBase::SetLookAt(Vec3 target) {
    const Vec3 d{target.x - m_pos.x, target.y - m_pos.y, target.z - m_pos.z};
    const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    const float inv = 1.0f / std::sqrt(lengthSq);
    // A zero (or underflowing) length would leave NaNs or infinities in dir
    // and poison every later Begin; keeping the old direction is what a
    // script that looks at its own position expects to see.
    if (!(lengthSq > 0.0f) || !std::isfinite(inv)) return;
    m_dir = {d.x * inv, d.y * inv, d.z * inv};
}

void CamBase::ApplyLookAt() const {
    glMatrixMode(GL_PROJECTION);
    gluLookAt(m_pos.x, m_pos.y, m_pos.z, m_pos.x + m_dir.x, m_pos.y + m_dir.y, m_pos.z + m_dir.z,
              0.0, 1.0, 0.0);
}

void Cam2d::Begin() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    ApplyLookAt();
    glOrtho(m_boundsMin.x, m_boundsMax.x, m_boundsMin.y, m_boundsMax.y, m_nearPlane, m_farPlane);
    glMatrixMode(GL_MODELVIEW);
}

void Cam2d::End() {
    glMatrixMode(GL_PROJECTION);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

void Cam2d::InitScreenSpace(float width, float height) {
    m_nearPlane = -150.0f;
    m_farPlane = 150.0f;
    m_boundsMin = {0.0f, 0.0f};
    m_boundsMax = {width, height};
    m_pos = {0.0f, 0.0f, 0.0f};
    SetLookAt({0.0f, 0.0f, -1.0f});
}

void Cam3d::Begin() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(m_viewAngle, m_aspect, m_nearPlane, m_farPlane);
    ApplyLookAt();
}

void Cam3d::End() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
}

}  // namespace velm
