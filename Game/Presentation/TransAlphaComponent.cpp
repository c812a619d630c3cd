#include "Game/Presentation/TransAlphaComponent.h"

#include "Common/TimerEventComponent.h"
#include "Game/Presentation/ModelComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

#include <limits>

namespace {

struct NearCameraTick {
    CModelComponent* model;
    void operator()() const {
        model->StartAlphaFade(model->nearCameraFade, model->nearCameraAlpha, model->NearCameraAlphaTarget(),
                              0.1f);
    }
};

} // namespace

void CTransAlphaComponent::update(float step) {
    CTransAmountComponent::update(step);
    if (model != nullptr) {
        model->UpdateColor();
    }
    if (tween.arrived && slot != nullptr && *slot == this) {
        DeleteSlotComponent(*slot);
    }
}

void DeleteSlotComponent(XelEngine::Component::ComponentBase*& slot) {
    if (slot == nullptr) {
        return;
    }
    slot->setActive(false);
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->deleteComponent(slot);
    }
    slot = nullptr;
}

XelEngine::Component::ComponentBase* StartNearCameraTimer(CModelComponent* model, float interval) {
    auto* timer =
        XelEngine::createComponent<CTimerEventComponent<NearCameraTick>>(true, NearCameraTick{model});
    timer->interval = interval;
    timer->repeat = true;
    timer->maxFires = 1;
    timer->maxStep = std::numeric_limits<float>::max();
    model->attachChild(timer);
    return timer;
}
