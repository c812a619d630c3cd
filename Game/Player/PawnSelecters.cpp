/*
 * Picks one pawn out of those passed to Visit between Begin and End, by asking each for its focus
 * point and keeping the nearest to the owner's. The lock-on variant remembers the previous run's
 * choice and puts it back in End, so the same object has to be reused from run to run.
 */
#include "Game/Player/PawnSelecters.h"

#include "Game/Pawn/Pawn.h"

namespace {

// The pawn's focus answer; valid stays 0 when it has none.
FocusPointResult askFocus(TPawn* pawn) {
    FocusPointResult answer;
    answer.valid = 0;
    pawn->Send("GetFocusPointResult", &answer);
    return answer;
}

float squaredDistance(const Xellib::Vector4& a, const Xellib::Vector4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

void CEnemyPawnSelecter::Begin() {
    found = 0;
    target = nullptr;
    _stopped = ownerPawn == nullptr;
    if (!_stopped) {
        ownResult = askFocus(ownerPawn);
        _stopped = ownResult.valid == 0;
    }
}

void CEnemyPawnSelecter::Visit(TPawn* pawn) {
    if (_stopped || pawn == nullptr || pawn == ownerPawn) {
        return;
    }
    const FocusPointResult candidate = askFocus(pawn);
    if (candidate.valid == 0 || !Accepts(candidate)) {
        return;
    }
    const float distance = squaredDistance(candidate.position, ownResult.position);
    // Both sides are squared, so a limit of 20 compares against 400. On a tie the pawn visited
    // first stays.
    if (distance > distanceLimit * distanceLimit || (found != 0 && distance >= _bestDistance)) {
        return;
    }
    found = 1;
    target = pawn;
    result = candidate;
    _bestDistance = distance;
}

void CLockonPawnSelecter::Begin() {
    // Read before the base Begin, which clears found and target.
    _current = found != 0 ? target : nullptr;
    _currentOffered = false;
    CEnemyPawnSelecter::Begin();
}

void CLockonPawnSelecter::Visit(TPawn* pawn) {
    if (pawn != nullptr && pawn == _current && !_stopped) {
        const FocusPointResult candidate = askFocus(pawn);
        if (candidate.valid != 0) {
            _currentOffered = true;
            _currentResult = candidate;
        }
        // During a switch the current pawn is left out, so without another candidate the run ends
        // with no target.
        if (switchRequest != 0) {
            return;
        }
    }
    CEnemyPawnSelecter::Visit(pawn);
}

void CLockonPawnSelecter::End() {
    // Replaces the nearest pawn found by the base; the kept one is not measured against
    // distanceLimit.
    if (_currentOffered && switchRequest == 0) {
        found = 1;
        target = _current;
        result = _currentResult;
    }
    switchRequest = 0;
}
