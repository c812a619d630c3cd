#include "Game/Enemy/EnemyManager.h"

#include "Game/Enemy/AiModeSlots.h"
#include "Game/Pawn/Pawn.h"
#include "Xellib/Source/System/Singleton.h"

namespace {

CEnemyManager* g_current = nullptr;
void resetCurrent() {
    g_current = nullptr;
}
const Xellib::SingletonResetRegistration g_reset(&resetCurrent);

std::int32_t pendingIndex(const PendingAppear& pending) {
    return pending.placementIndex >= 0 ? pending.placementIndex : pending.entry.index;
}

} // namespace

CEnemyManager::CEnemyManager(PlacementLists* lists, CGameCom* game) : _lists(lists), _game(game) {
    ResetAiModeSlots();
}

CEnemyManager::~CEnemyManager() {
    ResetAiModeSlots();
    if (g_current == this) {
        g_current = nullptr;
    }
}

void CEnemyManager::AddEnemy(std::int32_t index, std::int32_t group, std::int32_t kind, TPawn* pawn) {
    const std::lock_guard<std::mutex> lock(_mutex);
    _live.push_back({index, group, kind, 0.0f, pawn});
}

void CEnemyManager::QueueAppear(const AppearEntry& entry, float delay) {
    if (delay > 0.0f) {
        _pending.push_back({delay, -1, 1, entry});
    } else {
        _appearQueue.push_back(entry);
    }
}

std::int32_t CEnemyManager::GetRemainGroup(std::int32_t group) const {
    return countRemaining(
        [group](const EnemyRecord& record) { return group == -1 || record.group == group; },
        [group](const PendingAppear& pending) { return group == -1 || pending.entry.group == group; });
}

std::int32_t CEnemyManager::GetRemainChara(std::int32_t index) const {
    return countRemaining(
        [index](const EnemyRecord& record) { return index == -1 || record.index == index; },
        [index](const PendingAppear& pending) { return index == -1 || pendingIndex(pending) == index; });
}

template <typename LiveMatch, typename PendingMatch>
std::int32_t CEnemyManager::countRemaining(LiveMatch live, PendingMatch waiting) const {
    const std::lock_guard<std::mutex> lock(_mutex);
    std::int32_t remain = 0;
    for (const EnemyRecord& record : _live) {
        remain += live(record) ? 1 : 0;
    }
    for (const PendingAppear& pending : _pending) {
        remain += waiting(pending) ? pending.count : 0;
    }
    return remain;
}

const EnemyRecord* CEnemyManager::FindLive(std::int32_t index) const {
    const std::lock_guard<std::mutex> lock(_mutex);
    for (const EnemyRecord& record : _live) {
        if (index == -1 || record.index == index) {
            return &record;
        }
    }
    return nullptr;
}

bool CEnemyManager::IsAllDisappeared() const {
    const std::lock_guard<std::mutex> lock(_mutex);
    return _live.empty() && _appearQueue.empty() && _pending.empty();
}

CEnemyManager* CEnemyManager::GetCurrent() {
    return g_current;
}

void CEnemyManager::SetCurrent(CEnemyManager* manager) {
    g_current = manager;
}

void CEnemyManager::RegisterPawnScript(std::int32_t kind, CPawnScript* script) {
    _scripts[kind] = script;
}

void CEnemyManager::RegisterAIDataName(std::int32_t kind, const char* name) {
    _aiDataNames[kind] = name != nullptr ? name : "";
}

CPawnScript* CEnemyManager::FindPawnScript(std::int32_t kind) const {
    const auto found = _scripts.find(kind);
    return found != _scripts.end() ? found->second : nullptr;
}

void CEnemyManager::Reset(bool keepKinds) {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _live.clear();
        _appearQueue.clear();
        _pending.clear();
    }
    if (!keepKinds) {
        _scripts.clear();
        _aiDataNames.clear();
    }
}

void CEnemyManager::Update(float frameStep, const std::function<TPawn*()>& spawner) {
    (void)frameStep;
    (void)spawner;
}

void CEnemyManager::OnEnemyDead(TPawn* pawn) {
    const std::lock_guard<std::mutex> lock(_mutex);
    _live.remove_if([pawn](const EnemyRecord& record) { return record.pawn == pawn; });
}

void CEnemyManager::DisappearAll() {
    std::list<EnemyRecord> live;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        live.swap(_live);
        _appearQueue.clear();
        _pending.clear();
    }
    for (const EnemyRecord& record : live) {
        if (record.pawn != nullptr) {
            record.pawn->Send("Disappear", nullptr);
        }
    }
}

void CEnemyManager::UpdateDistances(const float* playerPosition) {
    (void)playerPosition;
}
