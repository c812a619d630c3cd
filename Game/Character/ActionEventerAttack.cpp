/*
 * Starts the melee and bullet attacks of an action event. Both paths fill a setup record from the
 * event, let _attackInfo read the attack data, attach that to the record and only then create the
 * attack object. Attack data that raises out_of_range is logged and nothing is spawned; without an
 * owner object nothing is spawned either.
 */
#include "Game/Character/ActionEventer.h"
#include "Game/Character/AttackBulletComponent.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/AttackGameObject.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <stdexcept>
#include <string>

namespace {

// The vibration of the player's pad for a cool-perfect finish: length and strength.
struct PadShakeRequest {
    float length = 20.0f;
    float strength = 1.0f;
};

void refuse(const char* what, const std::exception& error) {
    Xellib::DebugLog::getInstance().printError(
        tsd::string((std::string(what) + " refused: " + error.what()).c_str()));
}

} // namespace

XelEngine::AttackGameObject* CActionEventer::_startAttack_Melee(const sEvent& event) {
    if (_coolPerfectPending != 0) {
        // Cleared before the owner check, so a pending finish is used up even when no attack
        // follows. The request is a local, so its pointer is good only during the send.
        _coolPerfectPending = 0;
        PadShakeRequest shake;
        send("MainUserPadShake", &shake);
    }
    if (getOwnerObject() == nullptr) {
        return nullptr;
    }
    XelEngine::AttackObjectParam record;
    makeAttackObjectParam(record, event);
    try {
        _attackInfo.PrepareFromEvent(event);
    } catch (const std::out_of_range& error) {
        refuse("Attack_Melee", error);
        return nullptr;
    }
    _attackInfo.AttachTo(record.atkParam);
    return XelEngine::spawnAttackGameObject(record);
}

void CActionEventer::_startAttack_Bullet(const sEvent& event) {
    if (getOwnerObject() == nullptr) {
        return;
    }
    XelEngine::Component::Action::Eventer::AttackBulletSetup record;
    makeAttackBulletSetup(record, event);
    try {
        _attackInfo.PrepareFromEvent(event);
    } catch (const std::out_of_range& error) {
        refuse("Attack_Bullet", error);
        return;
    }
    _attackInfo.AttachTo(record.bullet.atkParam);
    if (record.useBomb != 0) {
        // The bomb works on a copy so that its own fire kinds leave _attackInfo.groups unchanged
        // for the homing below.
        AttackInfo bomb = _attackInfo;
        ResolveBombFireKinds(bomb.groups, event);
        bomb.AttachTo(record.bomb.atkParam);
    }
    CAttackBulletComponent* bullet =
        CreateAttackBullet(record.fire, record.bullet, record.useHoming != 0 ? &record.homing : nullptr,
                           record.useBomb != 0 ? &record.bomb : nullptr);
    bullet->BindOwnerEvents(Hub());
    if (record.useHoming != 0) {
        bullet->homingGroups = _attackInfo.groups;
    }
}
