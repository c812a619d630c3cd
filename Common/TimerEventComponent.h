#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/TimerEvent.h"

#include <utility>

// A timer carried by an engine component; when a one-shot timer is done the component deactivates
// and queues itself for deletion. Update thread.
template <typename F>
class CTimerEventComponent : public CComponentExtension<XelEngine::Component::ComponentBase>,
                             public CTimerEvent<F> {
public:
    explicit CTimerEventComponent(F function) : CTimerEvent<F>(std::move(function)) {
        for (bool& flag : extensionFlags) {
            flag = true;
        }
    }

    void onInitialize() override { this->active = true; }

    // The step comes scaled by the component's time scale, in 60 Hz frames.
    void update(float step) override {
        if (!this->Tick(step / 60.0f) && this->done) {
            setActive(false);
            XelEngine::getComponentManager()->deleteComponent(this);
        }
    }
};
