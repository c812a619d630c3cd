#include "Game/Presentation/TransAmount.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <algorithm>

void CTransAmount::Step(float step) {
    if (stopped || amount == nullptr) {
        return;
    }
    float x = step * speed;
    const float current = amount->Get();
    if (!towardsTarget) {
        amount->Set(current + x, false, true);
        return;
    }
    if (x > 0.0f) {
        x = std::min(x, target - current);
        amount->Set(x > 0.0f ? current + x : current, false, true);
        arrived = amount->Get() >= target;
    } else if (x < 0.0f) {
        x = std::max(x, target - current);
        amount->Set(x < 0.0f ? current + x : current, false, true);
        arrived = target >= amount->Get();
    }
}

void CTransAmountComponent::update(float step) {
    tween.Step(step);
    if (deleteWhenArrived && tween.arrived) {
        setActive(false);
        if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
            manager->deleteComponent(this);
        }
    }
}

TTransAmount::TTransAmount(CAmount<float, float>* amount, float speed, float target, bool towardsTarget,
                           bool finishOnArrival)
    : timeSource(&GetTimerDeltaTime), tween(amount, speed, target, towardsTarget),
      finishOnArrival(finishOnArrival) {}

TTransAmount::~TTransAmount() {
    _events.RemoveAllHandlers();
    if (_hub != nullptr) {
        _hub->RemoveChild(&_events);
    }
}

void TTransAmount::BindStopEvent(IEvent* hub, const CHashWrap& eventName) {
    if (hub == nullptr) {
        return;
    }
    _hub = hub;
    hub->AddChild(&_events);
    _events.Bind(eventName, [this](void*) {
        stop = true;
        return false;
    });
}

std::int32_t TTransAmount::update() {
    if (stop) {
        return Finished;
    }
    tween.Step(timeSource != nullptr ? timeSource() : 0.0f);
    return finishOnArrival && tween.arrived ? Finished : Running;
}
