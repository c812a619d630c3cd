/*
 * Creates projectiles and cuts their ties to the character that fired them. A bullet is created
 * and set up first; BindOwnerEvents then hooks it to the character's hub, whose events lead to
 * ReleaseOwner. From then on the bullet exists without an attacker, so neither its own attack
 * record nor the bomb's may point back to the character.
 */
#include "Game/Character/AttackBulletComponent.h"

#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/DamageVolume.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace {

// An attack record that no longer knows its character: no owner, root, timeline event or attacker.
void forgetAttacker(XelEngine::Component::Action::AttackParam& record) {
    // The record and the game block inside it hold separate pointers to the attacker's side, so
    // both sets have to be cleared.
    record.owner = XelEngine::WeakComponentRef();
    record.ownerRoot = nullptr;
    record.event = nullptr;
    if (const AttackInfo* attached = AttackInfo::FromAttack(record)) {
        // The block is the record's own copy in engine memory.
        auto* info = const_cast<AttackInfo*>(attached);
        info->attackRecord = nullptr;
        info->attackEvent = nullptr;
        info->attacker = nullptr;
    }
}

} // namespace

CAttackBulletComponent::CAttackBulletComponent() = default;

CAttackBulletComponent::~CAttackBulletComponent() {
    _event.RemoveAllHandlers();
}

void CAttackBulletComponent::registerClassNames() {
    AttackBulletObject::registerClassNames();
    registerClassName("CAttackBulletComponent");
}

void CAttackBulletComponent::BindOwnerEvents(IEvent* characterHub) {
    if (characterHub == nullptr) {
        return;
    }
    // Joining the hub is what lets the handlers below, bound on the bullet's own event object,
    // hear the character's events.
    characterHub->AddChild(&_event);
    for (const char* name : {"Dead", "Disappear"}) {
        _event.Bind(name, [this](void*) {
            ReleaseOwner();
            return false;
        });
    }
}

std::vector<XelEngine::Component::Action::CollisionAttackRecv*>
CAttackBulletComponent::getHomingCandidates() {
    std::vector<XelEngine::Component::Action::CollisionAttackRecv*> candidates =
        AttackBulletObject::getHomingCandidates();
    // Callers read every entry's position, so a receiver that is no damage volume leaves no empty slot.
    std::erase_if(candidates, [this](XelEngine::Component::Action::CollisionAttackRecv* candidate) {
        // The cast gives null for every receiver of another type, and the test drops it before
        // groupe is read.
        const auto* volume = dynamic_cast<const CDamageVolumeComponent*>(candidate);
        return volume == nullptr || !AcceptsAttack(volume->groupe, homingGroups);
    });
    return candidates;
}

void CAttackBulletComponent::ReleaseOwner() {
    XelEngine::AttackBulletState& state = bulletState();
    // The records are cleared before the sender is given one below; in the other order it would
    // receive the attacker's pointers again.
    forgetAttacker(state.param.atkParam);
    forgetAttacker(state.bomb.atkParam);
    // A bomb would hit for the character too.
    state.useBomb = 0;
    if (XelEngine::Component::Action::CollisionAttackSend* sender = getSender()) {
        sender->setActive(false);
        sender->setAttackParam(state.param.atkParam);
    }
    _event.RemoveAllHandlers();
    if (IEvent* hub = _event.GetParent(); hub != &_event) {
        hub->RemoveChild(&_event);
    }
}

CAttackBulletComponent* CreateAttackBullet(const XelEngine::FireTransform& fire,
                                           XelEngine::AttackBulletParam param,
                                           const XelEngine::AttackBulletHoming* homing,
                                           const XelEngine::AttackBulletBomb* bomb) {
    auto* bullet = new CAttackBulletComponent();
    bullet->initializeOnce();
    bullet->state().resourceMarker = nullptr;
    bullet->requestStart(true);
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->setDeleteWithParent(bullet, 1);
    }
    // The parameters are moved into setup and must not be read afterwards. Nothing here fills
    // homingGroups or calls BindOwnerEvents, so that is left to the caller.
    bullet->setup(fire, std::move(param), homing, bomb);
    return bullet;
}
