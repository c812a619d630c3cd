#include "Runtime/Private/Obj/Component/Action/AttackParam.h"

#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"

#include <cstring>

namespace XelEngine::Component::Action {

AttackParam::AttackParam() = default;

AttackParam::AttackParam(const AttackParam& other) = default;

AttackParam& AttackParam::operator=(const AttackParam& other) {
    if (this != &other) {
        // The block this record may be the last to hold would otherwise be lost.
        releaseFreeData();
        freeDataShare = other.freeDataShare;
        freeData = other.freeData;
        owner = other.owner;
        ownerRoot = other.ownerRoot;
        event = other.event;
        teamId = other.teamId;
        blowMove = other.blowMove;
        blowRandAddMove = other.blowRandAddMove;
        blowTime = other.blowTime;
        blowType = other.blowType;
        blowFallRate = other.blowFallRate;
        damageAction = other.damageAction;
        hitCount = other.hitCount;
        hitWait = other.hitWait;
        hitStopTime = other.hitStopTime;
        hitStopSpeed = other.hitStopSpeed;
        hitEffects = other.hitEffects;
        hitSes = other.hitSes;
    }
    return *this;
}

AttackParam::~AttackParam() {
    releaseFreeData();
}

void AttackParam::releaseFreeData() {
    if (freeData.data != nullptr && freeDataShare.use_count() == 1) {
        if (EngineMemory* memory = getEngineMemory()) {
            memory->free(freeData.data);
        }
    }
    freeDataShare.reset();
    freeData = stAttackFreeData();
}

void setFreeData(AttackParam& record, const void* block) {
    if (record.freeData.data != nullptr && record.freeDataShare.use_count() == 1) {
        if (EngineMemory* memory = getEngineMemory()) {
            memory->free(record.freeData.data);
        }
    }
    record.freeDataShare = std::make_shared<stAttackFreeData*>(&record.freeData);
    record.freeData = stAttackFreeData();
    if (block == nullptr) {
        return;
    }
    EngineMemory* memory = getEngineMemory();
    void* copy = memory != nullptr ? memory->allocCpu(kAttackFreeDataSize, 16) : nullptr;
    if (copy == nullptr) {
        return;
    }
    std::memcpy(copy, block, kAttackFreeDataSize);
    record.freeData.data = copy;
    record.freeData.size = kAttackFreeDataSize;
}

} // namespace XelEngine::Component::Action
