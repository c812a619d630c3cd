#include "Game/Enemy/AIStageServices.h"

#include "Game/Enemy/EnemyManager.h"

#include "Game/Enemy/AIAngles.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnIterator.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Player/PlayerPosition.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>
#include <cstring>

namespace {

std::uint8_t g_aiSwitch = 1;
StageEventPoints* g_eventPoints = nullptr;

void resetForTesting() {
    g_aiSwitch = 1;
    g_eventPoints = nullptr;
}
const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

// Keeps the pawns that have an AI: only an AI answers "CheckCharacterID".
class EnemyWalk : public CPawnIterator {
public:
    explicit EnemyWalk(AIEnemyCensus& census) : _census(census) {}
    void Visit(TPawn* pawn) override {
        constexpr std::uint8_t kUnanswered = 2;
        std::uint8_t same = kUnanswered;
        const std::int32_t id = 0;
        struct {
            std::uint8_t* result;
            const std::int32_t* id;
        } query{&same, &id};
        pawn->Send("CheckCharacterID", &query);
        if (same == kUnanswered) {
            return;
        }
        AIEnemyCensus::Enemy enemy;
        enemy.pawn = pawn;
        enemy.position = pawn->GetTrans();
        pawn->Send("GetPersonalArea", &enemy.personalArea);
        enemy.distanceSq = SquaredDistance3(enemy.position, _census.reference);
        _census.enemies.push_back(enemy);
    }

private:
    AIEnemyCensus& _census;
};

} // namespace

std::uint8_t& AISwitch() {
    return g_aiSwitch;
}

StageEventPoints* GetStageEventPoints() {
    return g_eventPoints;
}

void SetStageEventPoints(StageEventPoints* points) {
    g_eventPoints = points;
}

const StageEventPoint* FindStageEventPoint(std::int32_t id) {
    if (g_eventPoints == nullptr) {
        return nullptr;
    }
    for (const StageEventPoint& point : *g_eventPoints) {
        if (point.id == id) {
            return &point;
        }
    }
    return nullptr;
}

IEvent* PawnOwnerHub(TPawn* pawn) {
    // The pawn manager's hub, once the manager is one.
    return pawn != nullptr ? dynamic_cast<IEvent*>(pawn->GetOwner()) : nullptr;
}

AIEnemyCensus AIEnemyCensus::Take(TPawn* pawn) {
    AIEnemyCensus census;
    census.reference = CurrentPlayerPosition();
    if (IEvent* owner = PawnOwnerHub(pawn)) {
        EnemyWalk walk(census);
        walk.Begin();
        owner->Send("RunSelecter", &walk);
        walk.End();
    }
    return census;
}

std::int32_t AIEnemyCensus::CountInRange(float range, TPawn* pawn) const {
    std::int32_t count = 0;
    const float rangeSq = range * range;
    if (pawn == nullptr) {
        for (const Enemy& enemy : enemies) {
            count += enemy.distanceSq <= rangeSq ? 1 : 0;
        }
        return count;
    }
    const Xellib::Vector4 centre = pawn->GetTrans();
    for (const Enemy& enemy : enemies) {
        count += enemy.pawn != pawn && SquaredDistance3(enemy.position, centre) <= rangeSq ? 1 : 0;
    }
    return count;
}

std::int32_t AIEnemyCensus::CountAttackingInRange(float range) const {
    std::int32_t count = 0;
    for (const Enemy& enemy : enemies) {
        if (enemy.distanceSq > range * range) {
            continue;
        }
        std::uint8_t attacking = 0;
        enemy.pawn->Send("IsAttackAI", &attacking);
        count += attacking != 0 ? 1 : 0;
    }
    return count;
}

std::array<std::int32_t, 4> AIEnemyCensus::RingWeights() const {
    std::array<std::int32_t, 4> weights{};
    for (const Enemy& enemy : enemies) {
        for (std::size_t ring = 0; ring < kRingRadii.size(); ++ring) {
            if (enemy.distanceSq < kRingRadii[ring] * kRingRadii[ring]) {
                weights[ring] += 10;
                break;
            }
        }
    }
    const std::int32_t total = SumInts(weights);
    if (total > 0) {
        for (std::int32_t& weight : weights) {
            weight = total - weight;
        }
    }
    return weights;
}

Xellib::Vector4 RandomSummonPoint(const Xellib::Vector4& source) {
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    return enemies != nullptr ? enemies->RandomSummonPoint(source) : source;
}

bool AppearChara(std::int32_t index) {
    CEnemyManager* enemies = CEnemyManager::GetCurrent();
    return enemies != nullptr && enemies->AppearChara(index);
}
