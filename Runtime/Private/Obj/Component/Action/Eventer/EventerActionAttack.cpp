// Attack events of the default action handler set.

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/Component/Action/AttackParam.h"
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"
#include "Runtime/Private/Obj/Component/Logic/TimeDelete.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace XelEngine::Component::Action::Eventer {

namespace {

Xellib::Vector4 vectorOf(const SyntaxVector& v) {
    return {v[0], v[1], v[2], v[3]};
}

} // namespace

AttackParam& EventerActionDefault::makeAttackParam(AttackParam& record, const sEvent& event,
                                                   const std::string& prefix) {
    record = AttackParam();
    const auto read = [&](const char* name) { return prefix + name; };
    record.blowMove = vectorOf(event.getVector(read("blow_move")));
    record.blowRandAddMove = vectorOf(event.getVector(read("blow_rand_addmove")));
    record.blowFallRate = event.getFloat(read("blow_fall_rate"));
    record.blowTime = event.getFloat(read("blow_time"));
    record.blowType = event.getInt(read("blow_type"));
    record.hitCount = event.getInt(read("hit_count"));
    record.hitWait = event.getFloat(read("hit_wait"));
    record.hitStopTime = event.getFloat(read("hitstop_time"));
    record.hitStopSpeed = event.getFloat(read("hitstop_speed"));
    record.damageAction =
        convertDamageActionName(event.getString(read("damage_action")), event.name, read("damage_action"));
    record.hitEffects.push_back(
        convertEffectName(event.getString(read("hit_effect")), event.name, read("hit_effect")));
    record.hitSes.push_back(convertSoundName(event.getString(read("hit_se")), event.name, read("hit_se")));
    record.owner = makeWeakComponent(getOwnerObject());
    record.event = &event;
    record.teamId = _attackTeam;
    return record;
}

GameObject* EventerActionDefault::_startAttack_Melee(const sEvent&) {
    return nullptr;
}
void EventerActionDefault::_endAttack_Melee(const sEvent& event) {
    const int index = findActiveEvent(event);
    ComponentBase* carrier = activeEventObject(index);
    removeActiveEvent(index);
    endMeleeCarrier(carrier);
}

void EventerActionDefault::endMeleeCarrier(ComponentBase* carrier) {
    if (carrier == nullptr) {
        return;
    }
    if (carrier->getElapsedTime() > 0.0f) {
        getComponentManager()->deleteComponent(carrier);
        return;
    }
    // Not updated yet (started and ended in one step): it stays through this frame's collisions and
    // goes at the timer's second update.
    TimeDelete* timer = CreateTimeDeleteComponent(getComponentManager(), nullptr);
    timer->start(0.0f);
    carrier->attachChild(timer);
}
void EventerActionDefault::_startAttack_Bullet(const sEvent&) {}

} // namespace XelEngine::Component::Action::Eventer
