/*
 * Decides which targets a blow may hit and hands its parameters to both sides. setAttackParam
 * installs a blow and publishes a copy of it as user data. For each touched pair, acceptPartner
 * reads the hit records that onHit writes and update ages, which limits the number and spacing of
 * hits per target root. On the receiving side, receiveAttackParam copies the user data, then tells
 * the victim first and the attacker second.
 */
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"

#include "Runtime/Private/Obj/ActionGameObject.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"
#include "Runtime/Private/System/EngineAssert.h"

#include <algorithm>

namespace XelEngine::Component::Action {

CollisionAttackSend::CollisionAttackSend() {
    maskStart = 4;
    groupStart = 0;
    mask = maskStart;
    group = groupStart;
}

CollisionAttackSend::~CollisionAttackSend() {
    // The user data points into _image, which goes with the sender.
    userData = CollisionUserData();
}

void CollisionAttackSend::update(float step) {
    CollisionBase::update(step);
    for (HitRecord& record : hitRecords) {
        record.timer -= step;
    }
}

void CollisionAttackSend::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName("CollisionAttackSend");
}

const char* CollisionAttackSend::getClassName() const {
    return "CollisionAttackSend";
}

void CollisionAttackSend::setAttackParam(AttackParam param) {
    _atkParam = param;
    if (_atkParam.ownerRoot != nullptr && _atkParam.owner.raw != nullptr) {
        // Reported; the record keeps both.
        assertReport("!(_atkParam.ownerRoot && !_atkParam.owner.isNull() )",
                     "Runtime\\Private\\Obj\\Component\\Action\\CollisionAttackSend", 36);
    } else if (_atkParam.ownerRoot == nullptr && _atkParam.owner.raw != nullptr) {
        // Fills in the missing half, so readers can use either one; receiveAttackParam, for
        // instance, resolves owner alone.
        _atkParam.ownerRoot = getWeakComponent(_atkParam.owner);
    } else if (_atkParam.ownerRoot != nullptr) {
        _atkParam.owner = makeWeakComponent(_atkParam.ownerRoot);
    }
    // The user data never points at the raw bytes of a record with shares and strings: it carries a
    // typed copy that readers copy again.
    clearUserData();
    // Frees the previous copy, so the user data pointing at it had to be cleared first.
    _image = std::make_unique<AttackParam>(_atkParam);
    userData = {kAttackUserDataKind, static_cast<std::uint32_t>(sizeof(AttackParam)), _image.get()};
    hitRecords.clear();
}

// A hitCount of 0 refuses everyone and a negative one sets no limit. With hitCount 2 and hitWait
// 0.5, the first hit leaves count 1 and timer 0.5, so the root is refused until update has taken
// off 0.5; the second hit then shuts it out until setAttackParam clears the records.
bool CollisionAttackSend::acceptPartner(CollisionBase* partner) {
    if (_atkParam.hitCount == 0) {
        return false;
    }
    if (auto* receiver = dynamic_cast<CollisionAttackRecv*>(partner)) {
        if (receiver->teamId == _atkParam.teamId) {
            return false;
        }
    }
    // Records are keyed by root, so several colliders under one object share one count and timer.
    ComponentBase* root = partner->getRoot();
    for (const HitRecord& record : hitRecords) {
        if (record.target == root) {
            return !((_atkParam.hitCount > 0 && record.count >= _atkParam.hitCount) || record.timer > 0.0f);
        }
    }
    return true;
}

void CollisionAttackSend::onHit(HitList& hits) {
    if (hits.partner == nullptr) {
        return;
    }
    ComponentBase* root = hits.partner->getRoot();
    auto found = std::find_if(hitRecords.begin(), hitRecords.end(),
                              [root](const HitRecord& record) { return record.target == root; });
    if (found != hitRecords.end()) {
        found->count += 1;
        found->timer = _atkParam.hitWait;
    } else {
        hitRecords.push_back({root, 1, _atkParam.hitWait});
    }
}

AttackParam readAttackParam(const CollisionUserData* data) {
    if (data != nullptr && data->kind == kAttackUserDataKind && data->block != nullptr &&
        data->size == sizeof(AttackParam)) {
        return *static_cast<const AttackParam*>(data->block);
    }
    return AttackParam();
}

// _kept is declared before _param, so the storage exists when the reference binds to it.
AttackParamCopy::AttackParamCopy(const CollisionUserData* data) : _param(_kept.get()) {
    if (data != nullptr && data->kind == kAttackUserDataKind && data->block != nullptr &&
        data->size == sizeof(AttackParam)) {
        _param = *static_cast<const AttackParam*>(data->block);
    } else {
        _param = AttackParam();
    }
}

AttackParamCopy::~AttackParamCopy() {
    // The storage outlives this copy, so its share is given up here and not by a destructor of the
    // parameters.
    _param.releaseFreeData();
}

void receiveAttackParam(void* context, HitList hits, CollisionUserData* data, CollisionBase* self) {
    auto* receiver = dynamic_cast<CollisionAttackRecv*>(self);
    if (receiver == nullptr) {
        return;
    }
    const AttackParamCopy copy(data);
    const AttackParam& param = copy.get();
    if (auto* victim = dynamic_cast<ActionGameObject*>(static_cast<ComponentBase*>(context))) {
        victim->onAttackReceived(param, hits, receiver);
    }
    if (hits.partner != nullptr) {
        // Resolved after the victim's callback, so an attacker that went or became inactive during
        // it is not told.
        ComponentBase* owner = getWeakComponent(param.owner);
        if (owner != nullptr && owner->isActive()) {
            if (auto* attacker = dynamic_cast<ActionGameObject*>(owner)) {
                attacker->onAttackLanded(param, hits, receiver);
            }
        }
    }
}

} // namespace XelEngine::Component::Action
