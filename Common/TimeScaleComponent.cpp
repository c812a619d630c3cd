#include "Common/TimeScaleComponent.h"

#include "Common/TimerEventComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"

namespace {

struct EndTimeScale {
    CTimeScaleComponent* target;
    void operator()() const { target->End(); }
};

} // namespace

float& CTimeScaleComponent::TimeScaleFactor() {
    static float factor = 1.0f;
    return factor;
}

float& CTimeScaleComponent::BaseTimeScale() {
    static float base = 1.0f;
    return base;
}

void CTimeScaleComponent::registerClassNames() {
    CComponentExtension<XelEngine::GameObject>::registerClassNames();
    registerClassName("CTimeScaleComponent");
}

CTimeScaleComponent::~CTimeScaleComponent() {
    End();
}

void CTimeScaleComponent::End() {
    if (_ended) {
        return;
    }
    TimeScaleFactor() = 1.0f;
    _ended = true;
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale = BaseTimeScale() * TimeScaleFactor();
    setActive(false);
    XelEngine::getComponentManager()->deleteComponent(this);
}

XelEngine::Component::ComponentBase* ScheduleTimeScaleEnd(XelEngine::Component::ComponentBase* owner,
                                                          CTimeScaleComponent* c, float delay) {
    auto* timer = XelEngine::createComponent<CTimerEventComponent<EndTimeScale>>(true, EndTimeScale{c});
    timer->interval = delay;
    timer->repeat = false;
    if (owner != nullptr) {
        owner->attachChild(timer);
    }
    return timer;
}
