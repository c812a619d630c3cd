#pragma once

#include "Game/Presentation/FloatAmount.h"
#include "Game/Presentation/TransAmount.h"

class CModelComponent;
namespace XelEngine::Component {
class ComponentBase;
}

// A tween of one of a model's alpha amounts that recolours the model on every step and empties the
// model's slot that holds it once it arrives. Update thread.
class CTransAlphaComponent : public CTransAmountComponent {
public:
    CTransAlphaComponent(CFloatAmount* amount, float rate, float target)
        : CTransAmountComponent(amount, rate, target) {}

    void update(float step) override;

    CModelComponent* model = nullptr;
    CTransAlphaComponent** slot = nullptr;
};

// Deactivates the component in the slot, queues it for deletion and clears the slot. Update thread.
template <typename T> void DeleteSlotComponent(T*& slot);
void DeleteSlotComponent(XelEngine::Component::ComponentBase*& slot);

// The repeating timer that re-aims the model's near-camera alpha, a child of the model. Update thread.
XelEngine::Component::ComponentBase* StartNearCameraTimer(CModelComponent* model, float interval);

template <typename T> void DeleteSlotComponent(T*& slot) {
    XelEngine::Component::ComponentBase* component = slot;
    DeleteSlotComponent(component);
    slot = nullptr;
}
