#include "Game/Enemy/AITargetSelecter.h"

#include "Game/Enemy/AIAngles.h"
#include "Game/Pawn/Pawn.h"

namespace {

const CHashWrap kGetFocusPointResult("GetFocusPointResult");

} // namespace

bool PassesGroupFilter(const GroupeFilter& own, const GroupeFilter& candidate) {
    if (own.enemyFire != 0 && (candidate.groupeMask & own.attackGroupeMask) != 0) {
        return true;
    }
    if (own.groupOwner != nullptr && own.groupOwner == candidate.groupOwner) {
        return own.selfFire != 0;
    }
    return own.friendlyFire != 0 && (candidate.groupeMask & own.groupeMask) != 0;
}

void AITargetSelecter::Begin() {
    own = FocusPointResult{};
    if (owner != nullptr) {
        owner->Send(kGetFocusPointResult, &own);
    }
    best.valid = 0;
    chosen = nullptr;
    skip = own.valid == 0 ? 1 : 0;
}

void AITargetSelecter::Visit(TPawn* pawn) {
    if (skip != 0 || pawn == nullptr) {
        return;
    }
    FocusPointResult candidate;
    pawn->Send(kGetFocusPointResult, &candidate);
    if (candidate.valid == 0 || !PassesGroupFilter(own, candidate)) {
        return;
    }
    const float q = SquaredDistance3(own.position, candidate.position);
    if (q > range * range) {
        return;
    }
    const float nearness = q > 0.0f ? 1.0f / q : 0.0f;
    const float free = candidate.beingTargeted != 0 ? 0.0f : 1.0f;
    candidate.baseScore = 0.5f * nearness + 0.5f * free;
    if (best.valid != 0 && best.weight * best.baseScore > candidate.weight * candidate.baseScore) {
        return;
    }
    best = candidate;
    chosen = pawn;
}
