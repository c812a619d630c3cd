#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"

#include "Runtime/Private/Obj/ActionGameObject.h"

#include <algorithm>

namespace XelEngine::Component::Action {

void CollisionAttackRecv::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName("CollisionAttackRecv");
}

const char* CollisionAttackRecv::getClassName() const {
    return "CollisionAttackRecv";
}

void CollisionAttackRecv::addHitCallback(HitCallback callback, void* data) {
    _callbacks.emplace_back(callback, data);
}

bool CollisionAttackRecv::removeHitCallback(void* data) {
    const auto before = _callbacks.size();
    std::erase_if(_callbacks, [&](const std::pair<HitCallback, void*>& entry) {
        return entry.first == &actionObjectHitCallback && entry.second == data;
    });
    return _callbacks.size() != before;
}

void CollisionAttackRecv::receiveAttack(const AttackHits& hits, const AttackParam& param) {
    // A callback may register or remove others: walk a copy.
    const auto callbacks = _callbacks;
    for (const auto& [callback, data] : callbacks) {
        callback(data, getOwnerObject(), hits, param, this);
    }
}

} // namespace XelEngine::Component::Action
