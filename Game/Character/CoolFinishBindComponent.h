#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/System/Event.h"

#include <memory>

class CCharacterComponent;
class CBindPawnSetting;

// Carries one character on a joint of its holder's model during a cool finish: hung below the holder's
// model at the joint, it moves the carried character onto itself every frame until that pawn
// disappears or the holder lets go. Update thread.
class CCoolFinishBindComponent : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    void update(float step) override;

    // Takes the carried character of the request and listens for its pawn's "Disappear".
    void Hold(const CBindPawnSetting& request);
    // The carried character while it is there; null once its pawn disappeared or it was destroyed.
    CCharacterComponent* GetHeld() const;

    CCharacterComponent* heldCharacter = nullptr;
    // Joins the carried pawn's event object; its handlers go with the bind.
    CEventDeleter holdEvents;

private:
    // The carried character's life token: a character destroyed without "Disappear" is not touched.
    std::weak_ptr<CCharacterComponent*> _heldAlive;
};
