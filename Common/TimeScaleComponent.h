#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/GameObject.h"

// A running change of the world's time scale; the world's scale is always base x factor.
// Update thread.
class CTimeScaleComponent : public CComponentExtension<XelEngine::GameObject> {
public:
    CTimeScaleComponent() = default;
    // Ends the change if it is still running.
    ~CTimeScaleComponent() override;
    // Adds "CTimeScaleComponent", by which a restart finds the running changes.
    void registerClassNames() override;

    // Once only: factor back to 1, world scale rewritten, the component deactivated and deleted.
    void End();
    bool IsEnded() const { return _ended; }

    static float& TimeScaleFactor();
    static float& BaseTimeScale();

private:
    bool _ended = false;
};

// Ends c after delay seconds through a timer component attached to owner (when given).
XelEngine::Component::ComponentBase* ScheduleTimeScaleEnd(XelEngine::Component::ComponentBase* owner,
                                                          CTimeScaleComponent* c, float delay);
