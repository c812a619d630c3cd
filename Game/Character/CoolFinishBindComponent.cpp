/*
 * Moves the held character to this component's world position and rotation each frame. Hold stores
 * the character with its life token, and GetHeld, which update asks first, gives null once either
 * is gone.
 */
#include "Game/Character/CoolFinishBindComponent.h"

#include "Game/Character/BindPawnSetting.h"
#include "Game/Character/CharacterComponent.h"

void CCoolFinishBindComponent::Hold(const CBindPawnSetting& request) {
    heldCharacter = request.child;
    _heldAlive =
        request.child != nullptr ? request.child->AliveToken() : std::weak_ptr<CCharacterComponent*>();
    IEvent* pawnEvents = request.childEvents != nullptr ? request.childEvents->GetParent() : nullptr;
    // Listens on the parent of the request's event object; without a separate parent nothing is
    // bound, and only the life token ends the hold.
    if (pawnEvents != nullptr && pawnEvents != request.childEvents) {
        pawnEvents->AddChild(&holdEvents);
        holdEvents.Bind("Disappear", [this](void*) {
            heldCharacter = nullptr;
            return false;
        });
    }
}

CCharacterComponent* CCoolFinishBindComponent::GetHeld() const {
    const auto alive = _heldAlive.lock();
    return alive && *alive != nullptr ? heldCharacter : nullptr;
}

void CCoolFinishBindComponent::update(float step) {
    ComponentBase::update(step);
    CCharacterComponent* held = GetHeld();
    if (held == nullptr) {
        return;
    }
    Xellib::Vector4 position;
    Xellib::Vector4 rotation;
    getWorldPosition(position);
    getWorldRotation(rotation);
    held->setWorldPosition(position);
    held->setWorldRotation(rotation);
}
