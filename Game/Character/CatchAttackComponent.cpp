/*
 * Filters the contacts of a catching sensor down to attacks its side may catch, then reports the
 * hit record to the hub before the base class reports the contact.
 */
#include "Game/Character/CatchAttackComponent.h"

#include "Game/Character/HitJudgement.h"
#include "Game/Pawn/DamageVolume.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"

void CCatchAttackComopnent::registerClassNames() {
    CEventCollisionComopnent::registerClassNames();
    registerClassName(kClassName);
}

bool CCatchAttackComopnent::AcceptAttack(XelEngine::Component::HitList& contacts) {
    auto* sender = dynamic_cast<XelEngine::Component::Action::CollisionAttackSend*>(contacts.partner);
    if (sender == nullptr) {
        return false;
    }
    std::optional<HitRecord> hit = HitRecordOfAttack(sender->_atkParam, sender);
    if (!hit || !AcceptsAttack(groupe, hit->groups)) {
        return false;
    }
    if (eventHub != nullptr && eventHub->GetParent() != nullptr) {
        // The record is local to this call, so a receiver must copy what it wants to keep.
        eventHub->GetParent()->Send("UpdateDamage", &*hit);
    }
    // The base sends the success event with the contacts.
    return CEventCollisionComopnent::OnContactBegin(contacts);
}
