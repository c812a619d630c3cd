#pragma once

#include "Game/Character/AttackInfo.h"
#include "Game/Presentation/EventCollisionComponent.h"

// A parry or just-avoid sensor: a collision shaped like one of its character's bodies that catches the
// attacks its side record lets through. A caught attack sends "UpdateDamage" with the attack's hit record
// and then the success event (the base's begin event) with the contacts to the character's hub; a lasting
// overlap is reported once, while the base's contact monitor runs. Update thread (the pair pass).
class CCatchAttackComopnent : public CEventCollisionComopnent {
public:
    static constexpr const char* kClassName = "CCatchAttackComopnent";

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    bool OnContactBegin(XelEngine::Component::HitList& contacts) override { return AcceptAttack(contacts); }

    // True for an attack sender whose hit record passes the side record; it then reports the catch. An
    // attack without a hit record is never caught.
    bool AcceptAttack(XelEngine::Component::HitList& contacts);

    // The character's side, copied when the sensor is made; its cool-finish byte admits only
    // cool-finish fire.
    GroupeRecord groupe;
};
