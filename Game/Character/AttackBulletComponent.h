#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Pawn/GroupeInfo.h"
#include "Runtime/Private/Obj/AttackBulletObject.h"
#include "Xellib/Source/System/Event.h"

#include <vector>

class IEvent;

// The game's projectile: the engine's bullet bound to the character that fired it. When the character
// dies or disappears the bullet flies on without hitting and lets go of everything of its character.
// Threads: Update thread.
class CAttackBulletComponent : public CComponentExtension<XelEngine::AttackBulletObject> {
public:
    CAttackBulletComponent();
    ~CAttackBulletComponent() override;

    void registerClassNames() override;
    const char* getClassName() const override { return "CAttackBulletComponent"; }

    // The bullet's event object joins the character's hub; "Dead" and "Disappear" there end its hits.
    void BindOwnerEvents(IEvent* characterHub);
    // The projectile's candidates that are damage volumes its homing groups may hit, in the engine's
    // order; any other receiver is dropped.
    std::vector<XelEngine::Component::Action::CollisionAttackRecv*> getHomingCandidates() override;
    // Deactivates the sender, clears every link to the character in the bullet's and the bomb's attack
    // records and leaves the character's hub.
    void ReleaseOwner();
    bool IsBoundToOwner() const { return _event.GetParent() != &_event && _event.GetParent() != nullptr; }

    // The target filter: the attacker's groups and fire flags for a homing bullet; else enemy fire only,
    // no masks.
    GroupeInfo homingGroups;

private:
    CEventDeleter _event;
};

// Creates the bullet with the component manager and starts it with the launch, its attack record and
// the optional homing and bomb data. Update thread.
CAttackBulletComponent* CreateAttackBullet(const XelEngine::FireTransform& fire,
                                           XelEngine::AttackBulletParam param,
                                           const XelEngine::AttackBulletHoming* homing,
                                           const XelEngine::AttackBulletBomb* bomb);
