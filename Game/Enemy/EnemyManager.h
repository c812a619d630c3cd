#pragma once

#include "Game/Placement/Placement.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CFlowController;
class CGameCom;
class CPawnScript;
class TPawn;
class TPawnManager;

// One enemy to build.
struct AppearEntry {
    std::int32_t kind = 0;
    std::int32_t level = 0;
    std::int32_t index = 0;
    std::int32_t group = 0;
    std::int32_t appearKind = 0;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t aura = 0;
    std::int32_t damageKind = -1;
};

// A live enemy: the placement index and group that made it.
struct EnemyRecord {
    std::int32_t index = 0;
    std::int32_t group = 0;
    std::int32_t kind = 0;
    float distanceSq = 0.0f;
    TPawn* pawn = nullptr;
};

// Enemies still waiting for their delay (world frames); placementIndex -1 means the embedded entry.
struct PendingAppear {
    float delay = 0.0f;
    std::int32_t placementIndex = -1;
    std::int32_t count = 1;
    AppearEntry entry;
};

// Sends "RateAddHealth", "RateAddBerserkGauge" and "RateAddEcstasy" with amount * 0.01 for each amount
// (whole percent) above 0, in this order.
void SendGaugeRates(TPawn* pawn, const std::int32_t (&amounts)[3]);

// One of the HUD's three boss gauges; slot -1 is free.
struct BossGaugeSlot {
    std::int32_t index = 0;
    std::int32_t kind = 0;
    std::int32_t slot = -1;
};

// A row of the summon bands: the band's distances from the player, how far a summon may land and the
// angle spread in whole degrees.
struct SummonBand {
    float from;
    float to;
    float summonTo;
    std::int32_t spread;
};

// Places a stage's enemies from placement list 0 (singly, in groups over time, after random delays),
// builds them as pawns once a frame and keeps count of them; serves the enemy AI its distance bands,
// summon points and range counts, and shows boss gauges. Update thread; the list changes reached from
// pawn events (AddEnemy, OnEnemyDead, OnEnemyDisappear) take the mutex, which is never held while an
// event is sent.
class CEnemyManager {
public:
    CEnemyManager(PlacementLists* lists, CGameCom* game);
    CEnemyManager(const CEnemyManager&) = delete;
    CEnemyManager& operator=(const CEnemyManager&) = delete;
    // Clears the current pointer when it is this manager.
    virtual ~CEnemyManager();

    // Places entry index of the current area at once; false for a missing area or index.
    bool AppearChara(std::int32_t index);
    // The same, each enemy after its own random delay within [spanMin, spanMax].
    void RandSpanAppear(std::int32_t index, std::int32_t spanMin, std::int32_t spanMax);
    // Every entry of the current area with the group, spread over time frames by mode (0..3).
    void AppearGroup(std::int32_t group, std::int32_t mode, std::int32_t time);
    // A kind without a pawn script is dropped; a positive delay waits, else the next update builds it.
    void QueueAppear(const AppearEntry& entry, float delay);

    // Appends a live record under the mutex.
    void AddEnemy(std::int32_t index, std::int32_t group, std::int32_t kind, TPawn* pawn);

    // Live records of the group plus the counts of pending records whose entry has it; -1 any group.
    std::int32_t GetRemainGroup(std::int32_t group) const;
    // Live records of the placement index plus the counts of pending records of it; -1 any.
    std::int32_t GetRemainChara(std::int32_t index) const;
    // The first live record of the placement index (-1 the first of all), else null.
    const EnemyRecord* FindLive(std::int32_t index) const;
    // The pawns of the live records matching index (-1 any), in order.
    std::vector<TPawn*> LivePawns(std::int32_t index) const;
    // The same into out, emptied first, which the caller keeps from one frame to the next.
    void LivePawns(std::int32_t index, std::vector<TPawn*>& out) const;
    // Nothing spawned, queued or pending, and no "Corpse" pawn lying on the field.
    bool IsAllDisappeared() const;

    // What builds the enemies of a character kind; an existing kind keeps its first value.
    void RegisterPawnScript(std::int32_t kind, CPawnScript* script);
    void RegisterAIDataName(std::int32_t kind, const char* name);
    CPawnScript* FindPawnScript(std::int32_t kind) const;
    // Forgets every live, queued, pending and spawned enemy and frees the boss slots without telling
    // anyone; the registered kinds too unless keepKinds.
    void Reset(bool keepKinds);
    // One frame of the stage with the world frame step: builds the queued enemies with the spawner,
    // then counts the pending ones down.
    void Update(float frameStep, const std::function<TPawn*()>& spawner);
    // The live records of the pawn go ("Dead").
    void OnEnemyDead(TPawn* pawn);
    // The pawn leaves the spawned list ("Disappear").
    void OnEnemyDisappear(TPawn* pawn);
    // Sends "Disappear" to every live record matching index and group (-1 any) and drops it.
    void DisappearEnemies(std::int32_t index, std::int32_t group);
    // "CallAIAction" with the action to every live enemy of the index (-1 any).
    void InjectAction(std::int32_t index, std::int32_t action);
    // Rate additions in whole percent (health, berserk, ecstasy); only amounts above 0 are sent.
    void AddGauges(std::int32_t index, const std::int32_t (&amounts)[3]);
    // "ChangeButtleAI" with the two-byte payload to every live enemy of the index (-1 any).
    void ChangeAI(std::int32_t index, const std::uint8_t (&payload)[2]);
    // Sends "Disappear" to every spawned pawn and the lying corpses, and forgets all waiting enemies.
    void DisappearAll();

    // Once a second with the player's position: stores each enemy's distance and the band weights.
    void UpdateDistances(const float* playerPosition);
    // A point on the player's side of source in a band drawn by weight; source when no band applies.
    Xellib::Vector4 RandomSummonPoint(const Xellib::Vector4& source) const;
    // With a pawn: others within range of it now; without: within range at the last distance update.
    std::int32_t CountEnemiesInRange(float range, TPawn* pawn) const;
    std::int32_t CountAttackingEnemiesInRange(float range) const;
    // Takes the first free boss gauge slot for the pawn; none free, nothing.
    void AttachBossGauge(TPawn* pawn, std::int32_t index, std::int32_t kind, float rate);

    // Random offset (x, 0, z) in a circle of radius a (uniform in radius) or an a by b rectangle.
    static Xellib::Vector4 RandomOffsetInShape(float a, float b, bool circle);
    static const std::array<SummonBand, 4>& SummonBands();

    void SetPawnManager(TPawnManager* manager) { _pawnManager = manager; }
    TPawnManager* GetPawnManager() const { return _pawnManager; }
    // The flow whose index data gives an area's default enemy level; may be null.
    void SetFlow(const CFlowController* flow) { _flow = flow; }
    std::size_t RegisteredKindCount() const { return _scripts.size(); }
    const std::array<std::int32_t, 4>& BandWeights() const { return _bandWeights; }
    const Xellib::Vector4& LastPlayerPosition() const { return _lastPlayer; }
    const std::array<BossGaugeSlot, 3>& BossSlots() const { return _bossSlots; }

    std::uint8_t oneHit = 0;

    // The stage's current manager, null between stages.
    static CEnemyManager* GetCurrent();
    static void SetCurrent(CEnemyManager* manager);

private:
    template <typename LiveMatch, typename PendingMatch>
    std::int32_t countRemaining(LiveMatch live, PendingMatch waiting) const;
    const PlacementArea* currentArea() const;
    void appearFromPlacement(const std::uint8_t* entry, std::int32_t index, std::int32_t spanMin,
                             std::int32_t spanMax);
    std::int32_t defaultLevel(std::int32_t level) const;
    float entryYaw(const Xellib::Vector4& position, float yaw, std::int32_t mode) const;
    void build(const AppearEntry& entry, const std::function<TPawn*()>& spawner);

    std::list<EnemyRecord> _live;
    std::list<TPawn*> _spawned;
    std::vector<AppearEntry> _appearQueue;
    std::list<PendingAppear> _pending;
    PlacementLists* _lists;
    std::map<std::int32_t, CPawnScript*> _scripts;
    std::map<std::int32_t, std::string> _aiDataNames;
    std::array<std::int32_t, 4> _bandWeights{};
    Xellib::Vector4 _lastPlayer{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<BossGaugeSlot, 3> _bossSlots{};
    CGameCom* _game;
    TPawnManager* _pawnManager = nullptr;
    const CFlowController* _flow = nullptr;
    mutable std::mutex _mutex;
};
