#pragma once
#include <vector>

#include "core/handle.h"

namespace velm {

// Base of everything the core drives each frame.
class BaseEntity : public HandledObj<BaseEntity> {
public:
    virtual void Init() {}
    virtual void Shutdown() {}
    virtual void Update(float dt) { (void)dt; }
    virtual void Render() {}
    virtual ~BaseEntity() = default;
};

// Forwards the entity calls to its children; it does not own them.
class BaseEntityGroup : public BaseEntity {
public:
    void Init() override;
    void Shutdown() override;
    void Update(float dt) override;
    void Render() override;

    void AddChild(BaseEntity* child) { m_children.push_back(child); }

protected:
    std::vector<BaseEntity*> m_children;
};

}  // namespace velm
