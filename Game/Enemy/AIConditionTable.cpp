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

const AIConditionTable& CAIComponent::Conditions() {
    static const AIConditionTable table = MakeConditions();
    return table;
}

bool CAIComponent::HeightEqual() {
    const CGameCom* game = CGameCom::GetGlobal();
    const float range = game != nullptr ? game->GetVarFloat("AI_HeightEqualRange") : 0.0f;
    return std::fabs(targetPosition.y - OwnPosition().y) < range;
}

bool CAIComponent::NeutralOrEnding() {
    return sameText(CurrentActionName(), "Neutral") || IsMotionEnding();
}

std::int32_t CAIComponent::EnemiesInRange(std::int32_t centimetres, bool ownPawn) {
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    return enemies != nullptr
               ? enemies->CountEnemiesInRange(float(centimetres) * 0.01f, ownPawn ? _pawn : nullptr)
               : 0;
}

AIConditionTable CAIComponent::MakeConditions() {
    using I = std::int32_t;
    AIConditionTable t{};
    const auto set = [&t](I id, AIConditionFunction test) { t[std::size_t(id - kFirstCondition)] = test; };
    set(-1, [](CAIComponent&, I, I, I) { return false; });
    set(0, [](CAIComponent&, I, I, I) { return true; });
    set(1, [](CAIComponent& ai, I, I, I) { return ai.HeightEqual(); });
    set(2, [](CAIComponent& ai, I, I, I) { return !ai.HeightEqual(); });
    set(3, [](CAIComponent& ai, I, I a, I b) {
        return between(std::int64_t(std::trunc(ai._pawn->GetHpRate() * 100.0f)), a, b);
    });
    set(4, [](CAIComponent& ai, I, I a, I) { return ai.hitCount >= a; });
    set(5, [](CAIComponent& ai, I, I, I) { return ai._target != nullptr && ai.targetAttacking != 0; });
    set(6, [](CAIComponent& ai, I, I, I) { return ai._target != nullptr && ai.targetAttacking == 0; });
    set(7, [](CAIComponent& ai, I, I a, I) {
        return ai._target != nullptr && ai.targetAttacking != 0 &&
               std::trunc(ai.targetMotionFrame) <= float(a);
    });
    set(8, [](CAIComponent& ai, I, I, I) { return ai.targetBlown != 0; });
    set(9, [](CAIComponent& ai, I, I, I) { return ai.targetDown != 0; });
    set(10,
        [](CAIComponent& ai, I, I a, I) { return a != 0 ? ai._target != nullptr : ai._target == nullptr; });
    set(11, [](CAIComponent& ai, I, I a, I b) {
        if (ai._target == nullptr) {
            return false;
        }
        return AngleInRange(YawTowards(ai.OwnPosition(), ai.targetPosition), ai.OwnYaw(),
                            float(a) * kConditionDegrees, float(b) * kConditionDegrees);
    });
    set(12, [](CAIComponent& ai, I, I a, I b) {
        if (ai._target == nullptr) {
            return false;
        }
        const Xellib::Vector4 own = ai.OwnPosition();
        const float dx = own.x - ai.targetPosition.x;
        const float dy = own.y - ai.targetPosition.y;
        const float dz = own.z - ai.targetPosition.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float flat = std::sqrt(dx * dx + dz * dz);
        float elevation = length > 0.0f ? std::acos(std::min(flat / length, 1.0f)) : 0.0f;
        elevation = std::isnan(elevation) ? 0.0f : elevation;
        return float(a) * kConditionDegrees <= elevation && elevation <= float(b) * kConditionDegrees;
    });
    set(13, [](CAIComponent& ai, I, I a, I b) {
        if (ai._target == nullptr) {
            return false;
        }
        const float q = SquaredDistance3(ai.OwnPosition(), ai.targetPosition);
        const float low = float(a) * 0.01f;
        const float high = float(b) * 0.01f;
        return low * low <= q && q <= high * high;
    });
    set(14, [](CAIComponent& ai, I, I a, I b) {
        return float(a) <= ai.timeInBehaviour && ai.timeInBehaviour <= float(b);
    });
    set(15, [](CAIComponent& ai, I, I a, I) { return std::trunc(ai.age / 60.0f) * 60.0f >= float(a); });
    set(16, [](CAIComponent& ai, I, I a, I) { return std::trunc(ai.groupTimer / 60.0f) >= float(a); });
    set(17, [](CAIComponent& ai, I, I a, I) { return ai.damageTotal >= a; });
    set(18, [](CAIComponent& ai, I, I a, I b) { return between(ai.AskPawnInt("GetLevel"), a, b); });
    set(19, [](CAIComponent& ai, I, I, I) { return sameText(ai.CurrentActionName(), "AirBreakFall"); });
    set(20, [](CAIComponent& ai, I, I, I) { return ai.airState == 0; });
    set(21, [](CAIComponent& ai, I, I, I) { return ai.NeutralOrEnding(); });
    set(22, [](CAIComponent& ai, I, I, I) { return ai.IsMotionEnding(); });
    set(23, [](CAIComponent& ai, I, I, I) {
        return ai._pawn->IsAttacking() ? ai.comboTiming != 0 : ai.NeutralOrEnding();
    });
    set(24, [](CAIComponent& ai, I, I, I) { return ai.IsOnScreen(); });
    set(25, [](CAIComponent& ai, I, I, I) { return !ai.IsOnScreen(); });
    set(26, [](CAIComponent& ai, I, I a, I b) {
        const CGameCamera* camera = GetCurrentGameCamera();
        if (camera == nullptr) {
            return false;
        }
        return AngleInRange(YawTowards(ai.OwnPosition(), camera->getEyePosition()), ai.OwnYaw(),
                            float(a) * kConditionDegrees, float(b) * kConditionDegrees);
    });
    set(27, [](CAIComponent& ai, I, I a, I) {
        return a >= 1 && a <= 5 && (ai.breakFlags & (1u << (a - 1))) == 0;
    });
    set(28, [](CAIComponent& ai, I, I, I) { return ai.moving == 0; });
    set(29, [](CAIComponent& ai, I, I, I) { return ai.turning == 0; });
    set(30, [](CAIComponent&, I, I a, I) {
        const int draw = Crt::rand();
        if (a < 1) {
            return false;
        }
        return a > 99 || draw % 100 < a;
    });
    set(31, [](CAIComponent& ai, I, I, I) { return ai.enteredByTransition != 0; });
    set(32, [](CAIComponent& ai, I key, I a, I) { return ai.GetBehaviourStartCount(key) < a; });
    set(33, [](CAIComponent&, I, I, I) { return true; });
    set(34, [](CAIComponent&, I, I a, I) {
        const CEnemyManager* enemies = CEnemyManager::GetCurrent();
        const std::size_t registered = enemies != nullptr ? enemies->LivePawns(-1).size() : 0;
        return std::int64_t(registered) <= std::int64_t{a};
    });
    set(35, [](CAIComponent& ai, I, I a, I) { return ai.IsPlayerNear(a); });
    set(36, [](CAIComponent& ai, I, I, I) { return ai.phaseMarker == 0; });
    set(37, [](CAIComponent& ai, I, I, I) { return ai.phaseMarker == 1; });
    set(38, [](CAIComponent& ai, I, I, I) { return ai.tensionState == 1; });
    set(39, [](CAIComponent& ai, I, I, I) { return ai.tensionState == 2; });
    set(40, [](CAIComponent& ai, I, I, I) { return ai.group == 0; });
    set(41, [](CAIComponent& ai, I, I, I) { return ai.group == 1; });
    set(42, [](CAIComponent& ai, I, I, I) { return ai.AskPawnInt("GetAura") == 1; });
    set(43, [](CAIComponent& ai, I, I, I) { return ai.AskPawnInt("GetAura") == 2; });
    set(44, [](CAIComponent& ai, I, I, I) { return ai.AskPawnInt("GetAura") == 3; });
    set(45, [](CAIComponent& ai, I, I, I) { return ai.AskPawnInt("GetAura") == 0; });
    set(46, [](CAIComponent&, I, I a, I b) {
        const CEnemyManager* enemies = CEnemyManager::GetCurrent();
        const std::int32_t n = enemies != nullptr ? enemies->CountAttackingEnemiesInRange(9999.0f) : 0;
        return a > 0 ? n >= b : n <= b;
    });
    set(47, [](CAIComponent& ai, I, I a, I b) { return ai.EnemiesInRange(a, true) >= b; });
    set(48, [](CAIComponent& ai, I, I a, I b) { return ai.EnemiesInRange(a, false) >= b; });
    set(49, [](CAIComponent& ai, I, I a, I b) { return ai.EnemiesInRange(a, true) <= b; });
    set(50, [](CAIComponent& ai, I, I a, I b) { return ai.EnemiesInRange(a, false) <= b; });
    return t;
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
