#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Presentation/Amount.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>

// Moves an amount by speed x step each frame; towards a target it never passes the target and says when
// it has arrived. Towards a target the speed's sign still gives the direction: a speed pointing away
// from the target leaves the amount where it is (a positive goddess recovery towards 0 changes nothing,
// a negative over-berserk health cost drains). Every change goes through the amount's own limits and
// notifications.
class CTransAmount {
public:
    CTransAmount(CAmount<float, float>* amount, float speed, float target, bool towardsTarget)
        : amount(amount), target(target), speed(speed), towardsTarget(towardsTarget) {}
    virtual ~CTransAmount() = default;

    void Step(float step);

    CAmount<float, float>* amount;
    float target;
    float speed;
    bool stopped = false;
    bool towardsTarget;
    bool arrived = false;
};

// The tween as an engine component, moved with the step the engine gives its components; by default it
// deactivates and deletes itself on arrival. Update thread.
class CTransAmountComponent : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    CTransAmountComponent(CAmount<float, float>* amount, float speed, float target)
        : tween(amount, speed, target, true) {}

    void update(float step) override;

    CTransAmount tween;
    bool deleteWhenArrived = true;
};

// The request of "TransHealth": the gauge by name, the event that ends the tween and the hub it is sent
// on, the value to move towards and the speed per world frame.
class CTransAmountSetting {
public:
    virtual ~CTransAmountSetting() = default;

    CStringHash name;
    CHashWrap endEvent;
    IEvent* hub = nullptr;
    float target = 0.0f;
    float speed = 0.0f;
};

// The tween as a task on the display step (standing still without focus or under the overlay); ends on
// arrival when asked, or when its stop event arrives. Update thread.
class TTransAmount : public CTask {
public:
    using TimeSource = float (*)();

    TTransAmount(CAmount<float, float>* amount, float speed, float target, bool towardsTarget,
                 bool finishOnArrival);
    ~TTransAmount() override;

    std::int32_t first() override { return update(); }
    std::int32_t update() override;

    // The named event on the hub stops the tween at its next update.
    void BindStopEvent(IEvent* hub, const CHashWrap& eventName);

    TimeSource timeSource;
    CTransAmount tween;
    bool finishOnArrival;
    bool stop = false;

private:
    CEventDeleter _events;
    IEvent* _hub = nullptr;
};
