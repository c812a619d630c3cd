#pragma once
// What the enemy AI asks of the running stage beyond its pack map and navigation meshes: the global AI
// switch, the stage's event points and the enemy census.
//
// Threads: Update thread.

#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <vector>

class TPawn;

// Least form: the global AI switch as one byte, 1 at program start; the stage's play task sets and
// clears it once it exists. While it is 0 no AI runs.
std::uint8_t& AISwitch();

struct StageEventPoint {
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t id = 0;
};
// Least form: the event points the stage scene publishes, through one pointer; filling them from the
// placement comes with the stage scene. Null between stages.
using StageEventPoints = std::vector<StageEventPoint>;
StageEventPoints* GetStageEventPoints();
void SetStageEventPoints(StageEventPoints* points);
// The first point of the id, null when there is none or no list.
const StageEventPoint* FindStageEventPoint(std::int32_t id);

// Least form: the enemies the AI counts are the pawns of its owner's hub that have an AI (they answer
// "CheckCharacterID"), with their distances to the player's last recorded position; the enemy manager's
// own register, bands and summon points replace it when the manager offers them to the AI.
struct AIEnemyCensus {
    struct Enemy {
        TPawn* pawn = nullptr;
        Xellib::Vector4 position{};
        float personalArea = 1.0f;
        float distanceSq = 0.0f; // to the reference point
    };
    // Outer radii of the four distance rings around the reference point.
    static constexpr std::array<float, 4> kRingRadii{10.0f, 20.0f, 30.0f, 999.0f};

    // Walks the pawns registered on the owner hub of pawn (none without an owner).
    static AIEnemyCensus Take(TPawn* pawn);

    // Enemies other than pawn within range of it; without a pawn, those whose distance to the
    // reference point lies within range.
    std::int32_t CountInRange(float range, TPawn* pawn) const;
    // Enemies within range of the reference point whose AI answers "IsAttackAI" true.
    std::int32_t CountAttackingInRange(float range) const;
    // 10 per enemy in its ring, then, with a positive total, each replaced by total - weight.
    std::array<std::int32_t, 4> RingWeights() const;

    Xellib::Vector4 reference{};
    std::vector<Enemy> enemies;
};

// The current enemy manager's summon point around a source point; the source itself without a manager.
Xellib::Vector4 RandomSummonPoint(const Xellib::Vector4& source);
// Places the character entry of the current area through the current enemy manager; false without one.
bool AppearChara(std::int32_t index);

class IEvent;
// The hub of the pawn's owner on which the scene's pawns answer "RunSelecter"; null without one.
IEvent* PawnOwnerHub(TPawn* pawn);
