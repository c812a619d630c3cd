// The actions a behaviour record names: ids 0 to 11 and 72 to 88 built into the AI, 12 to 71 the
// character's listed actions.

#include "Game/Enemy/AIAngles.h"
#include "Game/Enemy/AIComponent.h"
#include "Game/Enemy/AiModeSlots.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Platform/Rand.h"
#include "Xellib/Source/System/RandomFloat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kCentimetres = 0.01f;
constexpr float kPercent = 0.01f;

// rand() % span past low; an empty or reversed span gives low, where the data left nothing to draw.
std::int32_t drawInSpan(std::int32_t low, std::int32_t high) {
    const std::int64_t span = std::int64_t{high} - low;
    if (span <= 0) {
        return low;
    }
    return static_cast<std::int32_t>(low + Crt::rand() % span);
}

float horizontalDistance(const Xellib::Vector4& a, const Xellib::Vector4& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The point the stage publishes in its placement events under the id; null without one.
const CPointEvent* stageEventPoint(std::int32_t id) {
    const CEventPack* events = CEventPack::GetGlobal();
    return events != nullptr ? events->FindPoint(id) : nullptr;
}

} // namespace

bool CAIComponent::FirstRun() {
    if (actionPhase != 0) {
        return false;
    }
    actionPhase = 1;
    return true;
}

const AIActionTable& CAIComponent::Actions() {
    static const AIActionTable table = MakeActions();
    return table;
}

AIActionTable CAIComponent::MakeActions() {
    using P = AIActionParameters;
    using I = std::int32_t;
    AIActionTable t{};
    const auto nothing = [](CAIComponent&, I, const P&) {};
    t[0] = nothing;
    t[1] = [](CAIComponent& ai, I, const P&) {
        if (ai.FirstRun()) {
            ai._pawn->Send("StartNeutral", nullptr);
        }
    };
    t[2] = [](CAIComponent& ai, I, const P&) { ai.DropTarget(); };
    t[3] = [](CAIComponent& ai, I, const P&) { ai.TargetPlayer(); };
    t[4] = [](CAIComponent& ai, I, const P&) { ai.SelectTarget(); };
    t[5] = [](CAIComponent& ai, I, const P& p) {
        if (ai.FirstRun()) {
            ai.historyInUse = 0;
            ai.MoveTo({p[0] * kCentimetres, p[1] * kCentimetres, p[2] * kCentimetres, 1.0f}, p[3] * kPercent,
                      false);
        }
    };
    t[6] = [](CAIComponent& ai, I, const P& p) {
        if (ai.FirstRun()) {
            ai.historyInUse = 0;
            const float yaw = ai.OwnYaw();
            const float x = p[0] * kCentimetres;
            const float z = p[1] * kCentimetres;
            Xellib::Vector4 point = ai.OwnPosition();
            point.x += x * std::cos(yaw) + z * std::sin(yaw);
            point.z += z * std::cos(yaw) - x * std::sin(yaw);
            point.w = 1.0f;
            ai.MoveTo(point, p[2] * kPercent, false);
        }
    };
    t[7] = [](CAIComponent& ai, I, const P& p) { ai.JumpToEventPoint(p); };
    t[8] = [](CAIComponent& ai, I, const P& p) {
        if (!ai.FirstRun()) {
            return;
        }
        if (const CPointEvent* point = stageEventPoint(p[0])) {
            ai._history.clear();
            ai.historyInUse = 1;
            ai.MoveTo(point->GetPosition(), p[1] * kPercent, false);
        }
    };
    t[9] = [](CAIComponent& ai, I, const P& p) {
        if (ai.FirstRun()) {
            ai.targetYaw = p[0] * kDegrees;
            ai.turnSpeed = p[1] * kDegrees;
            ai.turning = 1;
        }
    };
    t[10] = [](CAIComponent& ai, I, const P& p) {
        if (ai.FirstRun()) {
            ai._history.clear();
            ai.historyInUse = 1;
        }
        ai.MoveNearTarget({p[0] * kCentimetres, p[1] * kCentimetres, p[2] * kCentimetres, 0.0f},
                          p[3] * kPercent);
    };
    t[11] = [](CAIComponent& ai, I, const P& p) { ai.TurnToTarget(float(p[0])); };
    for (std::size_t id = kFirstListedAction; id <= kLastListedAction; ++id) {
        t[id] = [](CAIComponent& ai, I listed, const P& p) { ai.StartListedAction(listed, p); };
    }
    t[72] = [](CAIComponent& ai, I, const P&) {
        if (ai.FirstRun()) {
            ai.Jump();
        }
    };
    t[73] = nothing;
    t[74] = [](CAIComponent& ai, I, const P& p) {
        if (!ai.FirstRun()) {
            return;
        }
        if (CEnemyManager* enemies = CEnemyManager::GetCurrent()) {
            enemies->AppearChara(p[0]);
        }
    };
    t[75] = [](CAIComponent& ai, I, const P&) { ai._pawn->Send("ShiftWeapon", nullptr); };
    t[76] = nothing;
    t[77] = [](CAIComponent& ai, I, const P&) { ai._pawn->Send("StartBerserkAction", nullptr); };
    t[78] = [](CAIComponent& ai, I, const P&) { ai._pawn->Send("StartOverBerserkAction", nullptr); };
    t[79] = [](CAIComponent& ai, I, const P&) {
        ai.damageTotal = 0;
        ai.groupTimer = 0.0f;
    };
    t[80] = [](CAIComponent& ai, I, const P&) {
        ai.phaseMarker = 1;
        ai.damageTotal = 0;
        ai.groupTimer = 0.0f;
    };
    t[81] = [](CAIComponent& ai, I, const P&) { ai.JoinGroup(0); };
    t[82] = [](CAIComponent& ai, I, const P&) { ai.JoinGroup(1); };
    t[83] = [](CAIComponent& ai, I, const P& p) {
        if (ai.FirstRun()) {
            ai.targetYaw = float(drawInSpan(p[0], p[1])) * kDegrees;
            ai.turnSpeed = p[2] * kDegrees;
            ai.turning = 1;
        }
    };
    t[84] = [](CAIComponent& ai, I, const P& p) { ai.CircleTarget(1, p); };
    t[85] = [](CAIComponent& ai, I, const P& p) { ai.CircleTarget(2, p); };
    t[86] = [](CAIComponent& ai, I, const P& p) { ai.CircleTarget(3, p); };
    t[87] = [](CAIComponent& ai, I, const P& p) { ai.Wander(p); };
    t[88] = [](CAIComponent& ai, I, const P& p) {
        if (ai.FirstRun()) {
            ai.Summon(p);
        }
    };
    return t;
}

void CAIComponent::StartListedAction(std::int32_t id, const AIActionParameters& p) {
    if (FirstRun()) {
        const char* name = _data.ListedActionName(id - kFirstListedAction);
        _pawn->Send("StartAIAction", const_cast<char*>(name != nullptr ? name : ""));
        priorityHeld = 1;
        historyInUse = 0;
    }
    if (p[0] != 0 && moveEnable != 0) {
        std::uint8_t moveAnim = 0;
        _pawn->Send("SetEnableMoveAnim", &moveAnim);
        MoveNearTarget({0.0f, 0.0f, 0.0f, 0.0f}, p[1] * kPercent);
    } else {
        moving = 0;
    }
    if (p[2] != 0) {
        if (turnEnable != 0) {
            TurnToTarget(float(p[3]));
        } else {
            turning = 0;
        }
    }
}

void CAIComponent::JumpToEventPoint(const AIActionParameters& p) {
    const CPointEvent* event = stageEventPoint(p[0]);
    if (event == nullptr) {
        return;
    }
    const Xellib::Vector4 own = OwnPosition();
    const Xellib::Vector4& point = event->GetPosition();
    const float d = horizontalDistance(own, point);
    if (actionPhase == 0) {
        actionPhase = 1;
        Jump();
        jumpForwardSpeed = p[2] * kPercent;
        TurnOwn(YawTowards(own, point));
        _pawn->Send("OffAirSpeed", nullptr);
        // Without a flight time the whole way is one frame's travel.
        actionValue = p[1] > 0 ? d / float(p[1]) : d;
    } else if (actionPhase == 1 && actionValue > d) {
        actionPhase = 2;
    }
    if (actionPhase == 2) {
        Xellib::Vector4 placed = point;
        placed.y = own.y;
        PlaceOwn(placed);
        suspended = 1;
        return;
    }
    float settingSpeed = 0.1f;
    _pawn->Send("GetSettingMoveSpeed", &settingSpeed);
    moveSpeed = actionValue / settingSpeed;
    moving = 1;
    snapOnArrival = 1;
    moveMode = kMovePoint;
    destination = point;
    ReleasePriority();
    suspended = moveEnable == 0 ? 1 : 0;
}

void CAIComponent::CircleTarget(std::int32_t kind, const AIActionParameters& p) {
    if (_target == nullptr) {
        return;
    }
    if (actionPhase == 0) {
        actionPhase = 1;
        if (lockOn == 0) {
            lockOn = 1;
            _pawn->Send("StartLockon", nullptr);
        }
        historyInUse = 0;
    }
    const float speed = p[0] * kPercent;
    MoveAroundTarget(kind, speed);
    if (speed < 1.0f) {
        TurnToTarget(10.0f);
        std::uint8_t enables[2] = {0, 0};
        _pawn->Send("SetMoveRotateEnable", enables);
    }
}

void CAIComponent::JoinGroup(std::int32_t wanted) {
    if (group != wanted) {
        SwitchAIMode(group, wanted);
    }
    damageTotal = 0;
    groupTimer = 0.0f;
}

void CAIComponent::Wander(const AIActionParameters& p) {
    AIWanderRecord record;
    if (!_data.FindWander(p[0], record)) {
        return;
    }
    const float turn = p[1] * kDegrees;
    const float speed = p[2] * kPercent;
    behaviourTimer = std::max(behaviourTimer - lastStep, -1.0f);
    switch (actionPhase) {
    case 0:
        historyInUse = 0;
        actionValue = (float(Crt::rand() % 1000) * 0.001f * 2.5f + 0.5f) * 60.0f;
        actionPhase = 1;
        break;
    case 1: {
        actionValue -= lastStep;
        if (actionValue >= 0.0001f) {
            break;
        }
        if (behaviourTimer <= 0.0f) {
            spreadFlag = 0;
            // The enemy manager's rings around the player's position as it last recorded it.
            const CEnemyManager* enemies = CEnemyManager::GetCurrent();
            const std::array<std::int32_t, 4> weights =
                enemies != nullptr ? enemies->BandWeights() : std::array<std::int32_t, 4>{};
            const Xellib::Vector4 reference =
                enemies != nullptr ? enemies->LastPlayerPosition() : Xellib::Vector4{0.0f, 0.0f, 0.0f, 1.0f};
            const Xellib::Vector4 own = OwnPosition();
            const float dx = own.x - reference.x;
            const float dy = own.y - reference.y;
            const float dz = own.z - reference.z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            for (std::size_t ring = 0; ring < weights.size(); ++ring) {
                if (CEnemyManager::SummonBands()[ring].to > distance) {
                    spreadFlag = weights[ring] > SumInts(weights) / 4 ? 1 : 0;
                    break;
                }
            }
            behaviourTimer = 1800.0f;
        }
        if (spreadFlag != 0) {
            targetYaw = PickEscapeYaw();
            turning = 1;
            turnSpeed = turn;
            actionPhase = 2;
        } else {
            moving = 0;
            const Xellib::Vector4 own = OwnPosition();
            const CEnemyManager* enemies = CEnemyManager::GetCurrent();
            destination = enemies != nullptr ? enemies->RandomSummonPoint(own) : own;
            targetYaw = YawTowards(own, destination);
            turning = 1;
            turnSpeed = turn;
            actionValue = (float(Crt::rand() % 1000) * 0.001f * 10.0f + 10.0f) * 60.0f;
            actionPhase = 3;
        }
        break;
    }
    case 2:
        if (turning == 0) {
            StartRandomWalk(record.shortestWalk, record.longestWalk, speed);
            actionPhase = 4;
        }
        break;
    case 3:
        if (turning == 0) {
            MoveTo(destination, speed, false);
            actionPhase = 4;
        }
        break;
    case 4:
        actionValue -= lastStep;
        if (moving != 0 && actionValue > 0.0f) {
            break;
        }
        if (Crt::rand() % 100 < record.walkOnPercent) {
            StartRandomWalk(record.shortestWalk, record.longestWalk, speed);
        } else {
            moving = 0;
            _pawn->Send("StartNeutral", nullptr);
            actionValue = float(drawInSpan(record.shortestWait, record.waitBound));
            actionPhase = 1;
        }
        break;
    default:
        break;
    }
}

void CAIComponent::StartRandomWalk(float shortest, float longest, float speed) {
    const float distance = shortest + (longest - shortest) * (float(Crt::rand() % 1000) * 0.001f);
    const float yaw = OwnYaw();
    const Xellib::Vector4 own = OwnPosition();
    destination = {own.x + distance * std::sin(yaw), own.y, own.z + distance * std::cos(yaw), 1.0f};
    moveSpeed = speed;
    moving = 1;
    snapOnArrival = 0;
    moveMode = kMovePoint;
    ReleasePriority();
    actionValue = (float(Crt::rand() % 1000) * 0.001f * 10.0f + 5.0f) * 60.0f;
}

float CAIComponent::PickEscapeYaw() {
    const std::int32_t sum = SumInts(crowdWeights);
    if (sum > 0) {
        std::int64_t e = Crt::rand() % (std::int64_t{sum} + 1);
        for (std::size_t i = 0; i < crowdWeights.size(); ++i) {
            const std::int32_t w = crowdWeights[i];
            if (w != 0 && w >= e) {
                return float(std::int32_t(i) * 90 + Crt::rand() % 90 - 45) * kDegrees;
            }
            e -= w;
        }
    }
    return float(Crt::rand() % 360) * kDegrees;
}

std::vector<AppearEntry> SummonAppearances(const AISummonRecord& record, const AIActionParameters& p,
                                           const Xellib::Vector4& base, const Xellib::Vector4* facing,
                                           float ownYaw) {
    Xellib::Vector4 raised = base;
    raised.y += 0.1f;
    std::vector<AppearEntry> entries;
    for (std::int32_t n = 0; n < record.count; ++n) {
        Xellib::Vector4 position = raised;
        if (record.count > 1) {
            const float radius = RandomFloat() * (p[2] * kCentimetres);
            const float angle = RandomFloat() * 6.2831855f;
            position.x += std::cos(angle) * radius;
            position.z += std::sin(angle) * radius;
        } else {
            position.x += p[2] * kCentimetres;
            position.y += p[3] * kCentimetres;
            position.z += p[4] * kCentimetres;
        }
        AppearEntry entry;
        entry.kind = record.first;
        entry.level = record.second;
        entry.index = 999;
        entry.group = 999;
        entry.position[0] = position.x;
        entry.position[1] = position.y;
        entry.position[2] = position.z;
        entry.position[3] = position.w;
        entry.rotation[1] = facing != nullptr ? YawTowards(position, *facing) : ownYaw;
        entry.aura = 0;
        entry.damageKind = -2;
        entries.push_back(entry);
    }
    return entries;
}

void CAIComponent::Summon(const AIActionParameters& p) {
    AISummonRecord record;
    if (!_data.FindSummon(p[0], record)) {
        return;
    }
    const bool aroundTarget = p[1] != 0;
    Xellib::Vector4 base = OwnPosition();
    if (aroundTarget) {
        base = targetPosition;
        base.y = targetStandPosition.y;
    }
    CEnemyManager* manager = CEnemyManager::GetCurrent();
    for (const AppearEntry& entry :
         SummonAppearances(record, p, base, aroundTarget ? &targetPosition : nullptr, OwnYaw())) {
        if (manager != nullptr) {
            manager->QueueAppear(entry, -1.0f);
        }
    }
}
