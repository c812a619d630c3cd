#include "Game/Pawn/PawnMove.h"

#include "Common/WorldFrameStep.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/PlayerPosition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kRiseSeconds = 3.0f;
constexpr float kRiseHeight = 0.5f;
constexpr float kBobSeconds = 8.0f;
constexpr float kBobHeight = 0.04f;
// One turn in 500 steps.
constexpr float kSpinPerStep = 0.012566372f;

// Subtracts whole turns, rounding (y ± pi) / 2 pi toward zero with the sign of y.
float wrapYaw(float y) {
    const float shifted = y + std::copysign(kPi, y);
    return y - kTwoPi * std::trunc(shifted / kTwoPi);
}

} // namespace

std::int32_t TPawnFloating::update() {
    const float step = GetWorldFrameStep(true);
    const float seconds = step / 60.0f;
    if (_riseTime < kRiseSeconds) {
        _riseTime += seconds;
        const float rise = std::sin(std::min(_riseTime / kRiseSeconds, 1.0f) * kPi * 0.5f) * kRiseHeight;
        MovePawnUp(this, rise - _lastRise);
        _lastRise = rise;
    }
    _bobPhase = std::fmod(_bobPhase + seconds, kBobSeconds);
    const float bob = std::sin(_bobPhase * 0.125f * kTwoPi) * kBobHeight;
    MovePawnUp(this, bob - _lastBob);
    _lastBob = bob;
    _pawn->SetRotateY(wrapYaw(_pawn->GetRotateY() + step * kSpinPerStep));
    return Running;
}

std::int32_t TPawnFollowPlayer::update() {
    const float step = GetWorldFrameStep(true);
    _elapsed += step / 60.0f;
    const Xellib::Vector4& player = CurrentPlayerPosition();
    const Xellib::Vector4 position = _pawn->GetTrans();
    float dx = player.x - position.x;
    float dy = player.y + 1.0f - position.y;
    float dz = player.z - position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float length = std::min(std::min(_elapsed, 1.0f) * step * 0.5f, distance);
    if (length <= 0.0f) {
        return Running;
    }
    dx /= distance;
    dy /= distance;
    dz /= distance;
    if (length == distance) {
        // The last step lands on the target itself, free of rounding.
        _pawn->SetTrans(Xellib::Vector4{player.x, player.y + 1.0f, player.z, position.w});
        return Running;
    }
    _pawn->SetTrans(Xellib::Vector4{position.x + dx * length, position.y + dy * length,
                                    position.z + dz * length, position.w});
    return Running;
}

TPawnFloating* CreatePawnFloating(TPawn* pawn) {
    auto* task = new TPawnFloating(pawn);
    pawn->appendChild(task);
    return task;
}

TPawnFollowPlayer* CreatePawnFollowPlayer(TPawn* pawn) {
    auto* task = new TPawnFollowPlayer(pawn);
    pawn->appendChild(task);
    return task;
}

void MovePawnUp(TPawnMove* task, float distance) {
    Xellib::Vector4 position = task->GetPawn()->GetTrans();
    position.y += distance;
    task->GetPawn()->SetTrans(position);
}
