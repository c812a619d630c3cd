// The conditions behaviour records test, ids -1 to 50; arguments A and B follow the id in each reference.

#include "Common/NameHashConstants.h"
#include "Game/Camera/GameCamera.h"
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/AIAngles.h"
#include "Game/Enemy/AIComponent.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Graphic/Camera.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kConditionDegrees = 0.017453292f;

bool between(std::int64_t value, std::int32_t low, std::int32_t high) {
    return low <= value && value <= high;
}

bool sameText(const char* text, const char* wanted) {
    return text != nullptr && std::strcmp(text, wanted) == 0;
}

} // namespace

void CAIComponent::buildConditionTable() {
    using Condition = std::function<bool(std::int32_t, std::int32_t, std::int32_t)>;
    const auto add = [this](std::int32_t id, Condition condition) {
        _conditions.emplace(id, std::move(condition));
    };
    const auto plain = [](auto test) {
        return [test](std::int32_t, std::int32_t, std::int32_t) { return test(); };
    };
    const auto withA = [](auto test) {
        return [test](std::int32_t, std::int32_t a, std::int32_t) { return test(a); };
    };
    const auto withAB = [](auto test) {
        return [test](std::int32_t, std::int32_t a, std::int32_t b) { return test(a, b); };
    };

    const auto heightEqual = [this]() {
        const CGameCom* game = CGameCom::GetGlobal();
        const float range = game != nullptr ? game->GetVarFloat("AI_HeightEqualRange") : 0.0f;
        return std::fabs(targetPosition.y - OwnPosition().y) < range;
    };
    const auto auraIs = [this](std::int32_t wanted) {
        return [this, wanted]() { return AskPawnInt("GetAura") == wanted; };
    };
    const auto neutralOrEnding = [this]() {
        return sameText(CurrentActionName(), "Neutral") || IsMotionEnding();
    };
    const auto countInRange = [this](bool ownPawn, bool atLeast) {
        return [this, ownPawn, atLeast](std::int32_t a, std::int32_t b) {
            const CEnemyManager* enemies = CEnemyManager::GetCurrent();
            const std::int32_t n =
                enemies != nullptr ? enemies->CountEnemiesInRange(float(a) * 0.01f, ownPawn ? _pawn : nullptr)
                                   : 0;
            return atLeast ? n >= b : n <= b;
        };
    };

    add(-1, plain([]() { return false; }));
    add(0, plain([]() { return true; }));
    add(1, plain(heightEqual));
    add(2, plain([heightEqual]() { return !heightEqual(); }));
    add(3, withAB([this](std::int32_t a, std::int32_t b) {
            return between(std::int64_t(std::trunc(_pawn->GetHpRate() * 100.0f)), a, b);
        }));
    add(4, withA([this](std::int32_t a) { return hitCount >= a; }));
    add(5, plain([this]() { return _target != nullptr && targetAttacking != 0; }));
    add(6, plain([this]() { return _target != nullptr && targetAttacking == 0; }));
    add(7, withA([this](std::int32_t a) {
            return _target != nullptr && targetAttacking != 0 && std::trunc(targetMotionFrame) <= float(a);
        }));
    add(8, plain([this]() { return targetBlown != 0; }));
    add(9, plain([this]() { return targetDown != 0; }));
    add(10, withA([this](std::int32_t a) { return a != 0 ? _target != nullptr : _target == nullptr; }));
    add(11, withAB([this](std::int32_t a, std::int32_t b) {
            if (_target == nullptr) {
                return false;
            }
            return AngleInRange(YawTowards(OwnPosition(), targetPosition), OwnYaw(),
                                float(a) * kConditionDegrees, float(b) * kConditionDegrees);
        }));
    add(12, withAB([this](std::int32_t a, std::int32_t b) {
            if (_target == nullptr) {
                return false;
            }
            const Xellib::Vector4 own = OwnPosition();
            const float dx = own.x - targetPosition.x;
            const float dy = own.y - targetPosition.y;
            const float dz = own.z - targetPosition.z;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float flat = std::sqrt(dx * dx + dz * dz);
            float elevation = length > 0.0f ? std::acos(std::min(flat / length, 1.0f)) : 0.0f;
            elevation = std::isnan(elevation) ? 0.0f : elevation;
            return float(a) * kConditionDegrees <= elevation && elevation <= float(b) * kConditionDegrees;
        }));
    add(13, withAB([this](std::int32_t a, std::int32_t b) {
            if (_target == nullptr) {
                return false;
            }
            const float q = SquaredDistance3(OwnPosition(), targetPosition);
            const float low = float(a) * 0.01f;
            const float high = float(b) * 0.01f;
            return low * low <= q && q <= high * high;
        }));
    add(14, withAB([this](std::int32_t a, std::int32_t b) {
            return float(a) <= timeInBehaviour && timeInBehaviour <= float(b);
        }));
    add(15, withA([this](std::int32_t a) { return std::trunc(age / 60.0f) * 60.0f >= float(a); }));
    add(16, withA([this](std::int32_t a) { return std::trunc(groupTimer / 60.0f) >= float(a); }));
    add(17, withA([this](std::int32_t a) { return damageTotal >= a; }));
    add(18, withAB([this](std::int32_t a, std::int32_t b) { return between(AskPawnInt("GetLevel"), a, b); }));
    add(19, plain([this]() { return sameText(CurrentActionName(), "AirBreakFall"); }));
    add(20, plain([this]() { return airState == 0; }));
    add(21, plain(neutralOrEnding));
    add(22, plain([this]() { return IsMotionEnding(); }));
    add(23, plain([this, neutralOrEnding]() {
            return _pawn->IsAttacking() ? comboTiming != 0 : neutralOrEnding();
        }));
    add(24, plain([this]() { return IsOnScreen(); }));
    add(25, plain([this]() { return !IsOnScreen(); }));
    add(26, withAB([this](std::int32_t a, std::int32_t b) {
            const CGameCamera* camera = GetCurrentGameCamera();
            if (camera == nullptr) {
                return false;
            }
            return AngleInRange(YawTowards(OwnPosition(), camera->getEyePosition()), OwnYaw(),
                                float(a) * kConditionDegrees, float(b) * kConditionDegrees);
        }));
    add(27,
        withA([this](std::int32_t a) { return a >= 1 && a <= 5 && (breakFlags & (1u << (a - 1))) == 0; }));
    add(28, plain([this]() { return moving == 0; }));
    add(29, plain([this]() { return turning == 0; }));
    add(30, withA([](std::int32_t a) {
            const int draw = Crt::rand();
            if (a < 1) {
                return false;
            }
            return a > 99 || draw % 100 < a;
        }));
    add(31, plain([this]() { return enteredByTransition != 0; }));
    add(32,
        [this](std::int32_t key, std::int32_t a, std::int32_t) { return GetBehaviourStartCount(key) < a; });
    add(33, plain([]() { return true; }));
    add(34, withA([this](std::int32_t a) {
            const CEnemyManager* enemies = CEnemyManager::GetCurrent();
            const std::size_t registered = enemies != nullptr ? enemies->LivePawns(-1).size() : 0;
            return std::int64_t(registered) <= std::int64_t{a};
        }));
    add(35, withA([this](std::int32_t a) { return IsPlayerNear(a); }));
    add(36, plain([this]() { return phaseMarker == 0; }));
    add(37, plain([this]() { return phaseMarker == 1; }));
    add(38, plain([this]() { return tensionState == 1; }));
    add(39, plain([this]() { return tensionState == 2; }));
    add(40, plain([this]() { return group == 0; }));
    add(41, plain([this]() { return group == 1; }));
    add(42, plain(auraIs(1)));
    add(43, plain(auraIs(2)));
    add(44, plain(auraIs(3)));
    add(45, plain(auraIs(0)));
    add(46, withAB([this](std::int32_t a, std::int32_t b) {
            const CEnemyManager* enemies = CEnemyManager::GetCurrent();
            const std::int32_t n = enemies != nullptr ? enemies->CountAttackingEnemiesInRange(9999.0f) : 0;
            return a > 0 ? n >= b : n <= b;
        }));
    add(47, withAB(countInRange(true, true)));
    add(48, withAB(countInRange(false, true)));
    add(49, withAB(countInRange(true, false)));
    add(50, withAB(countInRange(false, false)));
}

bool CAIComponent::IsMotionEnding() {
    float now = 0.0f;
    float maximum = 0.0f;
    _pawn->Send(NameHashConstants::GetNowMotionFrame, &now);
    _pawn->Send(NameHashConstants::GetMaxMotionFrame, &maximum);
    return maximum > 0.0f && std::fabs(maximum - now) <= 2.0f;
}

bool CAIComponent::IsOnScreen() {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
    if (camera == nullptr) {
        return false;
    }
    Xellib::Vector4 centre = OwnPosition();
    centre.y += 1.0f;
    return camera->checkSphere(centre, 0.5f, camera->getNear(), camera->getFar(), nullptr) == 0;
}

bool CAIComponent::IsPlayerNear(std::int32_t centimetres) {
    const CGameCom* game = CGameCom::GetGlobal();
    TPawn* player = game != nullptr ? game->playerPawn : nullptr;
    if (player == nullptr) {
        return false;
    }
    const float range = float(centimetres) * 0.01f;
    return range * range > SquaredDistance3(player->GetTrans(), OwnPosition());
}

const char* CAIComponent::CurrentActionName() {
    if (_character == nullptr || _character->actionManager == nullptr) {
        return nullptr;
    }
    _actionName = _character->actionManager->getCurrentActionName();
    return _actionName.c_str();
}

std::int32_t CAIComponent::AskPawnInt(const char* event) {
    std::int32_t answer = 0;
    _pawn->Send(event, &answer);
    return answer;
}
