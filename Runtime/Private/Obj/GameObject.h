#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <memory>
#include <vector>

namespace XelEngine {

class CollisionBase;

// Least form: the start gate is always open (no resource coordinator yet) and the collision list
// with its bounding sphere is not kept.
// The root of a component tree, registered with the component manager as a root. It is created
// inactive and starts once; before the start setActive only records the wanted state.
// Threads: as ComponentBase.
class GameObject : public Component::ComponentBase {
public:
    struct Impl {
        bool autoStart = true;
        bool started = false;
        bool wantedActive = true;
        void* resourceMarker = nullptr;
        std::vector<CollisionBase*> collisionList;
        std::int32_t boundsMode = 0;
        Vector4 sphereCentreOffset{0.0f, 0.0f, 0.0f, 1.0f};
        float sphereRadius = 0.0f;
    };

    GameObject();
    ~GameObject() override;

    void setActive(bool active) override;
    void registerClassNames() override;
    const char* getClassName() const override;
    // Slot 47: derived objects set themselves up here.
    virtual void onStart();

    // True when the start now waits for the resource coordinator.
    bool requestStart(bool autoStart);
    // True when the object started in this call.
    bool start();
    bool isStarted() const { return _state->started; }
    Impl& state() { return *_state; }

private:
    std::unique_ptr<Impl> _state;
    std::vector<CollisionBase*> _collisionSnapshot;
    bool _collisionListChanged = false;
};

} // namespace XelEngine
