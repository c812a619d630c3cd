#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Runtime/Private/Obj/CollisionBlock.h"

class CEvent;

// The body of a character in the collision world: a blocking body shaped, placed and weighted by one
// collision setting of the pawn script.
// Least form: takes the shape, placement, mask, group and push weights of its setting and remembers
// its pawn; the joint binding, give-way and polygon flags, grid cull, pawn-state events and
// event-volume contacts come with the body collision. Update thread.
class CCharacterCollisionComponent : public CComponentExtension<XelEngine::Component::CollisionBlock> {
public:
    static constexpr const char* kClassName = "CCharacterCollisionComponent";

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    // Copies the setting and applies it; called once, right after the component was attached.
    void ApplySetting(const CCharacterCollisionSetting& setting);
    // Remembers the pawn's event object; a second call is ignored.
    void BindPawnEvents(CEvent* pawnHub);

    const CCharacterCollisionSetting& GetSetting() const { return _setting; }
    CEvent* GetPawnHub() const { return _pawnHub; }

private:
    CCharacterCollisionSetting _setting;
    CEvent* _pawnHub = nullptr;
};
