#pragma once

#include "Game/Placement/Placement.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

// Enemies still waiting for their delay; placementIndex -1 means the embedded entry.
struct PendingAppear {
    float delay = 0.0f;
    std::int32_t placementIndex = -1;
    std::int32_t count = 1;
    AppearEntry entry;
};

// Least form: the stage's live and pending enemy records that the flow queries count, the published
// current manager, the pawn scripts and AI data names registered by kind, the stage's pawn manager and
// one-hit flag, and the removal of live enemies. Placing from the placement, building pawns in Update,
// their events, distance bands and the AI services come with the enemy manager itself. Update thread;
// AddEnemy and OnEnemyDead also from pawn events.
class CEnemyManager {
public:
    CEnemyManager(PlacementLists* lists, CGameCom* game);
    CEnemyManager(const CEnemyManager&) = delete;
    CEnemyManager& operator=(const CEnemyManager&) = delete;
    // Clears the current pointer when it is this manager.
    virtual ~CEnemyManager();

    // Appends a live record under the mutex.
    void AddEnemy(std::int32_t index, std::int32_t group, std::int32_t kind, TPawn* pawn);
    // A positive delay waits in the pending list, else the entry goes to the appear queue.
    void QueueAppear(const AppearEntry& entry, float delay);

    // Live records of the group plus the counts of pending records whose entry has it; -1 any group.
    std::int32_t GetRemainGroup(std::int32_t group) const;
    // Live records of the placement index plus the counts of pending records of it; -1 any.
    std::int32_t GetRemainChara(std::int32_t index) const;
    // The first live record of the placement index (-1 the first of all), else null.
    const EnemyRecord* FindLive(std::int32_t index) const;
    // Least form: no live, queued or pending enemy; lying corpses are not looked for.
    bool IsAllDisappeared() const;

    // What builds the enemies of a character kind.
    void RegisterPawnScript(std::int32_t kind, CPawnScript* script);
    void RegisterAIDataName(std::int32_t kind, const char* name);
    CPawnScript* FindPawnScript(std::int32_t kind) const;
    // Forgets every live, queued and pending enemy, and the registered kinds unless keepKinds.
    void Reset(bool keepKinds);
    // One frame of the stage: the spawner builds a pawn for an enemy to place.
    void Update(float frameStep, const std::function<TPawn*()>& spawner);
    // The live record of the pawn goes.
    void OnEnemyDead(TPawn* pawn);
    // Sends "Disappear" to every live enemy and forgets it.
    void DisappearAll();
    void UpdateDistances(const float* playerPosition);

    void SetPawnManager(TPawnManager* manager) { _pawnManager = manager; }
    TPawnManager* GetPawnManager() const { return _pawnManager; }
    std::size_t RegisteredKindCount() const { return _scripts.size(); }

    std::uint8_t oneHit = 0;

    // The stage's current manager, null between stages.
    static CEnemyManager* GetCurrent();
    static void SetCurrent(CEnemyManager* manager);

private:
    template <typename LiveMatch, typename PendingMatch>
    std::int32_t countRemaining(LiveMatch live, PendingMatch waiting) const;

    PlacementLists* _lists;
    CGameCom* _game;
    std::list<EnemyRecord> _live;
    std::vector<AppearEntry> _appearQueue;
    std::list<PendingAppear> _pending;
    std::map<std::int32_t, CPawnScript*> _scripts;
    std::map<std::int32_t, std::string> _aiDataNames;
    TPawnManager* _pawnManager = nullptr;
    mutable std::mutex _mutex;
};
