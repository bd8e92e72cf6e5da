/*
 * Passes entity calls on to the children in the order they were added, except for shutdown.
 */
#include "core/entity.h"

namespace velm {

void BaseEntityGroup::Init() {
    for (BaseEntity* c : m_children) c->Init();
}

void BaseEntityGroup::Shutdown() {
    // Reversed, so later children stop before earlier ones.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) (*it)->Shutdown();
}

void BaseEntityGroup::Update(float dt) {
    for (BaseEntity* c : m_children) c->Update(dt);
}

void BaseEntityGroup::Render() {
    for (BaseEntity* c : m_children) c->Render();
}

}  // namespace velm
