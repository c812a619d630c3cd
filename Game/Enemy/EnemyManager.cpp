#include "Game/Enemy/EnemyManager.h"

#include "Game/Context/GameCom.h"
#include "Game/Enemy/AIAngles.h"
#include "Game/Enemy/AiModeSlots.h"
#include "Game/Enemy/RandomInt.h"
#include "Game/Pawn/Level.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnIterator.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Presentation/FloatAmount.h"
#include "Game/Script/FlowController.h"
#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/System/RandomFloat.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

CEnemyManager* g_current = nullptr;
void resetCurrent() {
    g_current = nullptr;
}
const Xellib::SingletonResetRegistration g_resetEnemyManager(&resetCurrent);

constexpr float kPi = 3.14159274f;
constexpr std::int32_t kOffCameraAppear = 15;
constexpr std::int32_t kWakeIndex = 999;

const std::array<SummonBand, 4> kBands{{
    {0.0f, 10.0f, 10.0f, 20},
    {10.0f, 20.0f, 20.0f, 15},
    {20.0f, 30.0f, 30.0f, 15},
    {30.0f, 999.0f, 60.0f, 10},
}};

std::int32_t pendingIndex(const PendingAppear& pending) {
    return pending.placementIndex >= 0 ? pending.placementIndex : pending.entry.index;
}

template <typename T> T readAt(const std::uint8_t* entry, std::uint32_t offset) {
    T value;
    std::memcpy(&value, entry + offset, sizeof(T));
    return value;
}
std::int16_t i16At(const std::uint8_t* entry, std::uint32_t offset) {
    return readAt<std::int16_t>(entry, offset);
}
bool isGroupEntry(const std::uint8_t* entry) {
    return readAt<std::int32_t>(entry, PlacementEntry::kKind) == PlacementEntry::kGroupKind;
}
std::int32_t entryGroup(const std::uint8_t* entry) {
    return i16At(entry, isGroupEntry(entry) ? 0x34 : 0x3A);
}
Xellib::Vector4 entryPosition(const std::uint8_t* entry) {
    return {readAt<float>(entry, 0x00), readAt<float>(entry, 0x04), readAt<float>(entry, 0x08), 1.0f};
}

// A member slot {kind, count}; used when its kind byte has bit 7 clear and its count is not 0.
struct MemberSlot {
    std::uint8_t kind;
    std::uint8_t count;
    bool used() const { return (kind & 0x80) == 0 && count != 0; }
};
MemberSlot memberAt(const std::uint8_t* entry, int slot) {
    const std::uint8_t* at = entry + PlacementEntry::kMemberSlots + 2 * slot;
    return {at[0], at[1]};
}

// Whether a sphere of radius 0.5 around the point raised by 1 shows in the game camera's view.
bool IsVisibleFromGameCamera(const Xellib::Vector4& position) {
    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    const Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
    if (camera == nullptr) {
        return false;
    }
    const Xellib::Vector4 centre{position.x, position.y + 1.0f, position.z, 1.0f};
    return camera->checkSphere(centre, 0.5f, camera->getNear(), camera->getFar(), nullptr) == 0;
}

// Binds a handler that unbinds itself after its first run.
template <typename F> void bindOnce(TPawn* pawn, const char* name, F function) {
    auto handle = std::make_shared<CEventHandle*>(nullptr);
    const CHashWrap hash(name);
    *handle = pawn->Bind(hash, [pawn, hash, handle, function](void* data) {
        pawn->RemoveHandler(*handle, hash);
        function(data);
        return false;
    });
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

CEnemyManager* CEnemyManager::GetCurrent() {
    return g_current;
}

void CEnemyManager::SetCurrent(CEnemyManager* manager) {
    g_current = manager;
}

const std::array<SummonBand, 4>& CEnemyManager::SummonBands() {
    return kBands;
}

const PlacementArea* CEnemyManager::currentArea() const {
    if (_lists == nullptr || _game == nullptr) {
        return nullptr;
    }
    const PlacementList& list = (*_lists)[0];
    const std::int32_t area = _game->currentArea;
    if (area < 0 || static_cast<std::size_t>(area) >= list.size()) {
        return nullptr;
    }
    const PlacementArea& found = list[static_cast<std::size_t>(area)];
    return found.count > 0 && found.entries != nullptr ? &found : nullptr;
}

bool CEnemyManager::AppearChara(std::int32_t index) {
    const PlacementArea* area = currentArea();
    if (area == nullptr || index < 0 || index >= area->count) {
        return false;
    }
    appearFromPlacement(area->entries + static_cast<std::size_t>(index) * PlacementEntry::kSize, index, 0, 0);
    return true;
}

void CEnemyManager::RandSpanAppear(std::int32_t index, std::int32_t spanMin, std::int32_t spanMax) {
    const PlacementArea* area = currentArea();
    if (area == nullptr || index < 0 || index >= area->count) {
        return;
    }
    appearFromPlacement(area->entries + static_cast<std::size_t>(index) * PlacementEntry::kSize, index,
                        spanMin, spanMax);
}

std::int32_t CEnemyManager::defaultLevel(std::int32_t level) const {
    if (level > 0 || _game == nullptr || _flow == nullptr) {
        return level;
    }
    const std::uint32_t offset = static_cast<std::uint32_t>(_game->currentArea) * 8u + 4u;
    return _game->currentArea >= 0 ? _flow->ReadIndexWord(offset).value_or(level) : level;
}

float CEnemyManager::entryYaw(const Xellib::Vector4& position, float yaw, std::int32_t mode) const {
    if (mode == 1) {
        return YawTowards(position, _lastPlayer);
    }
    if (mode == 2) {
        return static_cast<float>(RandomInt(0, 359)) * kPi / 180.0f;
    }
    return yaw;
}

void CEnemyManager::appearFromPlacement(const std::uint8_t* entry, std::int32_t index, std::int32_t spanMin,
                                        std::int32_t spanMax) {
    const auto delay = [spanMin, spanMax] {
        return spanMin < spanMax ? static_cast<float>(RandomInt(spanMin, spanMax)) : -1.0f;
    };
    const Xellib::Vector4 position = entryPosition(entry);
    const float yaw = readAt<float>(entry, 0x10);
    if (!isGroupEntry(entry)) {
        AppearEntry made;
        const float wait = delay();
        made.kind = i16At(entry, 0x30);
        made.level = defaultLevel(i16At(entry, 0x3C));
        made.index = index;
        made.group = i16At(entry, 0x3A);
        made.appearKind = i16At(entry, 0x34);
        made.aura = i16At(entry, 0x38);
        made.damageKind = i16At(entry, 0x36);
        std::memcpy(made.position, &position, sizeof(made.position));
        const float rotation[4] = {0.0f, entryYaw(position, yaw, i16At(entry, 0x42)), 0.0f, 1.0f};
        std::memcpy(made.rotation, rotation, sizeof(made.rotation));
        QueueAppear(made, wait);
        return;
    }
    const bool circle = i16At(entry, 0x38) == 0;
    const float a = i16At(entry, 0x3C);
    const float b = i16At(entry, 0x3E);
    for (int slot = 0; slot < PlacementEntry::kMemberSlotCount; ++slot) {
        const MemberSlot member = memberAt(entry, slot);
        if (!member.used()) {
            continue;
        }
        for (int n = 0; n < member.count; ++n) {
            const Xellib::Vector4 offset = RandomOffsetInShape(a, b, circle);
            const Xellib::Vector4 at{position.x + offset.x, position.y, position.z + offset.z, 1.0f};
            AppearEntry made;
            made.kind = member.kind;
            made.level = defaultLevel(i16At(entry, 0x36));
            made.index = index;
            made.group = i16At(entry, 0x34);
            made.appearKind = i16At(entry, 0x32);
            made.aura = 0;
            made.damageKind = i16At(entry, 0x3A);
            std::memcpy(made.position, &at, sizeof(made.position));
            const float rotation[4] = {0.0f, entryYaw(at, yaw, i16At(entry, 0x40)), 0.0f, 1.0f};
            std::memcpy(made.rotation, rotation, sizeof(made.rotation));
            QueueAppear(made, delay());
        }
    }
}

Xellib::Vector4 CEnemyManager::RandomOffsetInShape(float a, float b, bool circle) {
    if (circle) {
        const float radius = RandomFloat() * a;
        const float angle = RandomFloat() * 2.0f * kPi;
        return {std::cos(angle) * radius, 0.0f, std::sin(angle) * radius, 0.0f};
    }
    const float x = RandomFloat() * a - a * 0.5f;
    const float z = RandomFloat() * b - b * 0.5f;
    return {x, 0.0f, z, 0.0f};
}

void CEnemyManager::AppearGroup(std::int32_t group, std::int32_t mode, std::int32_t time) {
    const PlacementArea* area = currentArea();
    if (area == nullptr) {
        return;
    }
    std::vector<std::int32_t> matches;
    for (std::int32_t k = 0; k < area->count; ++k) {
        if (entryGroup(area->entries + static_cast<std::size_t>(k) * PlacementEntry::kSize) == group) {
            matches.push_back(k);
        }
    }
    const auto n = static_cast<std::int32_t>(matches.size());
    if (n == 0) {
        return;
    }
    std::int32_t step = time / n;
    if (mode == 2) {
        step = time;
    } else if (mode == 1 && n > 1) {
        step = time / (n - 1);
    }
    std::int32_t offset = 0;
    for (const std::int32_t k : matches) {
        if (time <= 0) {
            AppearChara(k);
            continue;
        }
        const std::uint8_t* entry = area->entries + static_cast<std::size_t>(k) * PlacementEntry::kSize;
        PendingAppear pending;
        pending.placementIndex = k;
        pending.entry.index = k;
        pending.entry.group = group;
        if (isGroupEntry(entry)) {
            // The record stands for exactly the enemies the entry places when it fires.
            pending.count = 0;
            for (int slot = 0; slot < PlacementEntry::kMemberSlotCount; ++slot) {
                const MemberSlot member = memberAt(entry, slot);
                pending.count += member.used() ? member.count : 0;
            }
        }
        bool made = true;
        switch (mode) {
        case 0:
            pending.delay = static_cast<float>(RandomInt(0, step) + offset);
            break;
        case 1:
            pending.delay = static_cast<float>(offset);
            break;
        case 2:
            pending.delay = static_cast<float>(RandomInt(0, step));
            break;
        case 3:
            RandSpanAppear(k, offset, offset + step);
            made = false;
            break;
        default:
            made = false;
            break;
        }
        if (made) {
            _pending.push_back(pending);
        }
        offset += step;
    }
}

void CEnemyManager::QueueAppear(const AppearEntry& entry, float delay) {
    if (FindPawnScript(entry.kind) == nullptr) {
        return;
    }
    if (delay > 0.0f) {
        _pending.push_back({delay, -1, 1, entry});
    } else {
        _appearQueue.push_back(entry);
    }
}

void CEnemyManager::AddEnemy(std::int32_t index, std::int32_t group, std::int32_t kind, TPawn* pawn) {
    const std::lock_guard<std::mutex> lock(_mutex);
    _live.push_back({index, group, kind, 0.0f, pawn});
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

std::vector<TPawn*> CEnemyManager::LivePawns(std::int32_t index) const {
    std::vector<TPawn*> pawns;
    LivePawns(index, pawns);
    return pawns;
}

void CEnemyManager::LivePawns(std::int32_t index, std::vector<TPawn*>& out) const {
    out.clear();
    const std::lock_guard<std::mutex> lock(_mutex);
    for (const EnemyRecord& record : _live) {
        if ((index == -1 || record.index == index) && record.pawn != nullptr) {
            out.push_back(record.pawn);
        }
    }
}

bool CEnemyManager::IsAllDisappeared() const {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        if (!_spawned.empty() || !_appearQueue.empty() || !_pending.empty()) {
            return false;
        }
    }
    if (_pawnManager == nullptr) {
        return true;
    }
    CAnyOfTagPawn corpse(CHashWrap("Corpse"));
    _pawnManager->Send("RunSelecter", static_cast<CPawnIterator*>(&corpse));
    return corpse.found == 0;
}

void CEnemyManager::RegisterPawnScript(std::int32_t kind, CPawnScript* script) {
    _scripts.emplace(kind, script);
}

void CEnemyManager::RegisterAIDataName(std::int32_t kind, const char* name) {
    _aiDataNames.emplace(kind, name != nullptr ? name : "");
}

CPawnScript* CEnemyManager::FindPawnScript(std::int32_t kind) const {
    const auto found = _scripts.find(kind);
    return found != _scripts.end() ? found->second : nullptr;
}

void CEnemyManager::Reset(bool keepKinds) {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _live.clear();
        _spawned.clear();
        _appearQueue.clear();
        _pending.clear();
        _bossSlots = {};
    }
    if (!keepKinds) {
        _scripts.clear();
        _aiDataNames.clear();
    }
}

void CEnemyManager::build(const AppearEntry& entry, const std::function<TPawn*()>& spawner) {
    TPawn* pawn = spawner ? spawner() : nullptr;
    if (pawn == nullptr) {
        return;
    }
    BuildPawnFromScript(FindPawnScript(entry.kind), pawn);
    const auto name = _aiDataNames.find(entry.kind);
    tsd::string aiData(name != _aiDataNames.end() ? name->second.c_str() : "");

    std::int32_t level[4] = {entry.level, entry.level, entry.level, entry.level};
    pawn->Send("SetLevel", level);
    Xellib::Vector4 position;
    std::memcpy(&position, entry.position, sizeof(position));
    pawn->SetTrans(position);
    pawn->SetRotateY(entry.rotation[1]);
    pawn->Send("AddAIControl", pawn);
    pawn->Send("StartAIControl", nullptr);
    pawn->Send("EndStickToSpeed", nullptr);
    pawn->Send("SetAIScript", &aiData);

    const bool boss = pawn->HasTag(CHashWrap("Boss"));
    std::int32_t appearKind = boss || IsVisibleFromGameCamera(position) ? entry.appearKind : kOffCameraAppear;
    pawn->Send("StartAppear", &appearKind);
    AppearEntry sent = entry;
    pawn->Send("SetCharacterID", &sent);
    pawn->Send("StartFallDead", nullptr);

    bindOnce(pawn, "Dead", [this, pawn](void*) { OnEnemyDead(pawn); });
    bindOnce(pawn, "Disappear", [this, pawn](void*) { OnEnemyDisappear(pawn); });

    if (boss) {
        AttachBossGauge(pawn, entry.index, entry.kind, pawn->GetHpRate());
    } else if (oneHit != 0) {
        float health = 1.0f;
        pawn->Send("SetMaxHealth", &health);
    }
    if (entry.aura == 3) {
        pawn->Send("StartAuraFire", nullptr);
    } else if (entry.aura == 4) {
        pawn->Send("StartAuraRedBlack", nullptr);
    }
    if (entry.damageKind >= 0 && entry.damageKind <= 9) {
        pawn->BindDamageHandlers(entry.damageKind);
    }
    AddEnemy(entry.index, entry.group, entry.kind, pawn);
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _spawned.push_back(pawn);
    }
    if (entry.index == kWakeIndex) {
        pawn->Send("WakeUpAI", nullptr);
    }
}

void CEnemyManager::Update(float frameStep, const std::function<TPawn*()>& spawner) {
    // Building sends events whose handlers may queue more enemies: those wait for the next frame.
    std::vector<AppearEntry> queue;
    queue.swap(_appearQueue);
    for (const AppearEntry& entry : queue) {
        build(entry, spawner);
    }
    std::vector<std::int32_t> fired;
    for (PendingAppear& pending : _pending) {
        pending.delay -= frameStep;
        if (pending.delay > 0.0f) {
            continue;
        }
        if (pending.placementIndex >= 0) {
            fired.push_back(pending.placementIndex);
        } else {
            _appearQueue.push_back(pending.entry);
        }
    }
    _pending.remove_if([](const PendingAppear& pending) { return pending.delay <= 0.0f; });
    for (const std::int32_t index : fired) {
        AppearChara(index);
    }
}

void CEnemyManager::OnEnemyDead(TPawn* pawn) {
    const std::lock_guard<std::mutex> lock(_mutex);
    _live.remove_if([pawn](const EnemyRecord& record) { return record.pawn == pawn; });
}

void CEnemyManager::OnEnemyDisappear(TPawn* pawn) {
    const std::lock_guard<std::mutex> lock(_mutex);
    _spawned.remove(pawn);
}

void CEnemyManager::DisappearEnemies(std::int32_t index, std::int32_t group) {
    const auto matches = [index, group](const EnemyRecord& record) {
        return (index == -1 || record.index == index) && (group == -1 || record.group == group);
    };
    std::vector<TPawn*> pawns;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        for (const EnemyRecord& record : _live) {
            if (matches(record)) {
                pawns.push_back(record.pawn);
            }
        }
    }
    for (TPawn* pawn : pawns) {
        if (pawn != nullptr) {
            pawn->Send("Disappear", nullptr);
        }
    }
    const std::lock_guard<std::mutex> lock(_mutex);
    _live.remove_if(matches);
}

void CEnemyManager::InjectAction(std::int32_t index, std::int32_t action) {
    for (TPawn* pawn : LivePawns(index)) {
        std::int32_t sent = action;
        pawn->Send("CallAIAction", &sent);
    }
}

void SendGaugeRates(TPawn* pawn, const std::int32_t (&amounts)[3]) {
    static const char* const kEvents[3] = {"RateAddHealth", "RateAddBerserkGauge", "RateAddEcstasy"};
    for (int n = 0; n < 3; ++n) {
        if (amounts[n] > 0) {
            float rate = static_cast<float>(amounts[n]) * 0.01f;
            pawn->Send(kEvents[n], &rate);
        }
    }
}

void CEnemyManager::AddGauges(std::int32_t index, const std::int32_t (&amounts)[3]) {
    for (TPawn* pawn : LivePawns(index)) {
        SendGaugeRates(pawn, amounts);
    }
}

void CEnemyManager::ChangeAI(std::int32_t index, const std::uint8_t (&payload)[2]) {
    for (TPawn* pawn : LivePawns(index)) {
        std::uint8_t sent[2] = {payload[0], payload[1]};
        pawn->Send("ChangeButtleAI", sent);
    }
}

void CEnemyManager::DisappearAll() {
    std::list<TPawn*> spawned;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        spawned = _spawned;
    }
    for (TPawn* pawn : spawned) {
        pawn->Send("Disappear", nullptr);
    }
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _spawned.clear();
        _appearQueue.clear();
        _pending.clear();
    }
    if (_pawnManager != nullptr) {
        CSendToPawn corpses(CHashWrap("Corpse"), CHashWrap("Disappear"));
        _pawnManager->Send("RunSelecter", static_cast<CPawnIterator*>(&corpses));
    }
}

void CEnemyManager::UpdateDistances(const float* playerPosition) {
    const Xellib::Vector4 player{playerPosition[0], playerPosition[1], playerPosition[2], 1.0f};
    _bandWeights = {};
    std::vector<TPawn*> pawns;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        for (const EnemyRecord& record : _live) {
            pawns.push_back(record.pawn);
        }
    }
    // Positions are asked without the mutex (GetTrans sends an event).
    std::vector<float> distances;
    for (TPawn* pawn : pawns) {
        distances.push_back(pawn != nullptr ? SquaredDistance3(pawn->GetTrans(), player) : 0.0f);
    }
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        std::size_t n = 0;
        for (EnemyRecord& record : _live) {
            if (n < distances.size() && record.pawn == pawns[n]) {
                record.distanceSq = distances[n];
            }
            ++n;
        }
    }
    for (const float distanceSq : distances) {
        for (std::size_t band = 0; band < kBands.size(); ++band) {
            if (kBands[band].to * kBands[band].to > distanceSq) {
                _bandWeights[band] += 10;
                break;
            }
        }
    }
    std::int32_t sum = 0;
    for (const std::int32_t weight : _bandWeights) {
        sum += weight;
    }
    if (sum > 0) {
        for (std::int32_t& weight : _bandWeights) {
            weight = sum - weight;
        }
    }
    _lastPlayer = player;
}

Xellib::Vector4 CEnemyManager::RandomSummonPoint(const Xellib::Vector4& source) const {
    std::int32_t total = 0;
    for (const std::int32_t weight : _bandWeights) {
        total += weight;
    }
    if (total <= 0) {
        return source;
    }
    std::int32_t r = Crt::rand() % (total + 1);
    const SummonBand* chosen = nullptr;
    for (std::size_t band = 0; band < kBands.size() && chosen == nullptr; ++band) {
        const std::int32_t weight = _bandWeights[band];
        if (weight == 0) {
            continue;
        }
        if (r <= weight) {
            chosen = &kBands[band];
        } else {
            r -= weight;
        }
    }
    if (chosen == nullptr) {
        return source;
    }
    const float d =
        (chosen->summonTo - chosen->from) * (static_cast<float>(Crt::rand() % 1000) * 0.001f) + chosen->from;
    const std::int32_t degrees = Crt::rand() % (2 * chosen->spread) - chosen->spread;
    const float yaw = YawTowards(_lastPlayer, source) + static_cast<float>(degrees) * kPi / 180.0f;
    return {_lastPlayer.x + d * std::sin(yaw), _lastPlayer.y, _lastPlayer.z + d * std::cos(yaw), d};
}

std::int32_t CEnemyManager::CountEnemiesInRange(float range, TPawn* pawn) const {
    std::vector<EnemyRecord> live;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        live.assign(_live.begin(), _live.end());
    }
    const float rangeSq = range * range;
    std::int32_t count = 0;
    if (pawn == nullptr) {
        for (const EnemyRecord& record : live) {
            count += record.distanceSq <= rangeSq ? 1 : 0;
        }
        return count;
    }
    const Xellib::Vector4 own = pawn->GetTrans();
    for (const EnemyRecord& record : live) {
        if (record.pawn != nullptr && record.pawn != pawn &&
            SquaredDistance3(record.pawn->GetTrans(), own) <= rangeSq) {
            ++count;
        }
    }
    return count;
}

std::int32_t CEnemyManager::CountAttackingEnemiesInRange(float range) const {
    std::vector<EnemyRecord> live;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        live.assign(_live.begin(), _live.end());
    }
    std::int32_t count = 0;
    for (const EnemyRecord& record : live) {
        if (record.pawn == nullptr || record.distanceSq > range * range) {
            continue;
        }
        std::uint8_t attacking = 0;
        record.pawn->Send("IsAttackAI", &attacking);
        count += attacking != 0 ? 1 : 0;
    }
    return count;
}

void CEnemyManager::AttachBossGauge(TPawn* pawn, std::int32_t index, std::int32_t kind, float rate) {
    BossGaugeSlot* free = nullptr;
    for (std::size_t n = 0; n < _bossSlots.size() && free == nullptr; ++n) {
        if (_bossSlots[n].slot == -1) {
            free = &_bossSlots[n];
            *free = {index, kind, static_cast<std::int32_t>(n)};
        }
    }
    if (free == nullptr || pawn == nullptr) {
        return;
    }
    const std::int32_t slot = free->slot;
    if (_game != nullptr) {
        _game->SetBossGauge(kind, 1.0f, slot, rate, rate);
    }
    CGameCom* game = _game;
    const CHashWrap updateName("UpdateHealth");
    CEventHandle* update = pawn->Bind(updateName, [game, kind, slot](void* data) {
        const auto* health = static_cast<const CFloatAmount*>(data);
        if (game != nullptr && health != nullptr) {
            game->SetBossGauge(kind, health->value * (1.0f / health->max), slot, health->value, health->max);
        }
        return false;
    });
    bindOnce(pawn, "Disappear", [this, pawn, update, updateName, game, slot](void*) {
        pawn->RemoveHandler(update, updateName);
        if (game != nullptr) {
            game->HideBossGauge(slot);
        }
        _bossSlots[static_cast<std::size_t>(slot)].slot = -1;
    });
}
