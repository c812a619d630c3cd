#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Pawn/GroupeInfo.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Xellib/Source/System/HashWrap.h"

class CEvent;

// A parry or just-avoid sensor: a collision shaped like one of its character's bodies that catches
// the attacks its side record lets through and reports them to the character with its success event.
// Least form: carries its owner, success event and side record; the accept test of attacks comes
// with the hit judgement, so it catches nothing yet. Update thread.
class CCatchAttackComopnent : public CComponentExtension<XelEngine::Component::CollisionBase> {
public:
    static constexpr const char* kClassName = "CCatchAttackComopnent";

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    // The character's event object; the success event goes to its hub.
    CEvent* owner = nullptr;
    CHashWrap successEvent;
    GroupeInfo groupe;
};
