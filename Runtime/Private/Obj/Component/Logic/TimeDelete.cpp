/*
 * Counts down in update steps and, once the time has run out, asks the component manager to delete
 * the parent. The countdown runs only after start has armed it.
 */
#include "Runtime/Private/Obj/Component/Logic/TimeDelete.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace XelEngine::Component {

TimeDelete::TimeDelete() {
    setRender(false, false);
    impl().syncVariable.setSync(false);
}

TimeDelete::~TimeDelete() = default;

void TimeDelete::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("TimeDelete");
}

const char* TimeDelete::getClassName() const {
    return "TimeDelete";
}

// A time of 0 arms the timer; a negative time or NaN disarms it and returns false.
bool TimeDelete::start(float time) {
    _remaining = time;
    _armed = time >= 0.0f ? 1 : 0;
    return _armed != 0;
}

void TimeDelete::update(float step) {
    ComponentBase::update(step);
    if (_armed == 0) {
        return;
    }
    // The test is strict and comes before the subtraction: start(1) with steps of 1 goes to 0,
    // then -1, and the third update requests the deletion.
    if (_remaining < 0.0f) {
        // Queued again on later updates; the manager ignores a second request.
        if (ComponentBase* parent = getParent()) {
            getComponentManager()->deleteComponent(parent);
        }
    } else {
        _remaining -= step;
    }
}

} // namespace XelEngine::Component

namespace XelEngine {

// Both the manager and out may be null; the timer is created and returned either way.
Component::TimeDelete* CreateTimeDeleteComponent(ComponentManager* manager, Component::TimeDelete** out) {
    auto* timer = new Component::TimeDelete();
    timer->initializeOnce();
    if (manager != nullptr) {
        manager->setDeleteWithParent(timer, 1);
    }
    if (out != nullptr) {
        *out = timer;
    }
    return timer;
}

} // namespace XelEngine
