#include "Platform/Sound/SoundKit.h"

#include "Platform/Sound/KitFiles.h"
#include "Platform/Sound/KitMemory.h"
#include "Platform/Sound/Testing.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace SoundKit {

struct Listener {
    void* block = nullptr;
    Testing::Placement placement;
};
struct Source3d {
    void* block = nullptr;
    Vector position;
    Vector front, top;
    Testing::Placement placement;
};
struct VoicePool {
    void* block = nullptr;
    VoicePoolConfig config;
};
struct Player {
    void* block = nullptr;
    Testing::PlayerInfo info;
    Source3d* source = nullptr;
    std::string cue;
    bool cueSet = false;
    std::int64_t startTime = 0;
    PlayerCallback callback = nullptr;
    void* callbackObject = nullptr;
};
struct CueSheet {
    void* block = nullptr;
    std::string acb, awb;
    std::vector<KitFiles::Cue> cues;
};

namespace {

struct Playback {
    Testing::PlaybackInfo info;
    double length = 0;
    double elapsed = 0;
    Player* owner = nullptr;
    Source3d* source = nullptr;
};

struct State {
    std::recursive_mutex mutex;
    ErrorCallback errorCallback = nullptr;
    void* errorObject = nullptr;
    KitMemory::Heap heap;
    Testing::KitInfo info;
    void* workBlock = nullptr;
    std::vector<std::string> buses;
    std::int32_t nextReservation = 0;
    std::set<Player*> players;
    std::set<VoicePool*> pools;
    std::set<CueSheet*> sheets;
    std::map<PlaybackId, Playback> playbacks;
    PlaybackId nextPlayback = 0;
    // Told whenever a playback may have come to need server steps, and by wakeServer.
    std::condition_variable_any serverWork;
};

State& state() {
    static State s;
    return s;
}

void reportError(const std::string& text) {
    State& s = state();
    s.info.errors.push_back(text);
    if (s.errorCallback != nullptr) {
        s.errorCallback(text.c_str(), s.errorObject);
    }
}

void* takeBlock(std::uint32_t size) {
    return state().heap.take(size);
}

void giveBlock(void* block) {
    state().heap.give(block);
}

bool checkPlayer(const Player* player, const char* function) {
    if (player == nullptr) {
        reportError(std::string("E2010021: Invalid parameter: player is null in ") + function);
        return false;
    }
    return true;
}

bool playbackActive(const Playback& p) {
    return p.info.status == Prep || p.info.status == Playing;
}

bool needsSteps(const Playback& p) {
    return playbackActive(p) && !p.info.paused;
}

bool anyNeedsSteps() {
    const State& s = state();
    return std::any_of(s.playbacks.begin(), s.playbacks.end(),
                       [](const auto& entry) { return needsSteps(entry.second); });
}

void stepPlaybacks(double seconds) {
    State& s = state();
    for (auto& [id, p] : s.playbacks) {
        if (!needsSteps(p)) {
            continue;
        }
        if (p.info.status == Prep) {
            p.info.status = Playing;
        }
        p.elapsed += seconds;
        if (p.elapsed >= p.length) {
            p.info.status = PlayEnd;
        }
    }
}

const KitFiles::Cue* findCue(const std::string& name) {
    for (CueSheet* sheet : state().sheets) {
        for (const KitFiles::Cue& cue : sheet->cues) {
            if (cue.name == name) {
                return &cue;
            }
        }
    }
    return nullptr;
}

} // namespace

Config defaultConfig() {
    Config config;
    config.threadModel = MultiThread;
    config.serverFrequency = 60.0f;
    config.maxVirtualVoices = 16;
    config.outputChannels = 2;
    config.outputSamplingRate = 48000;
    return config;
}

void setErrorCallback(ErrorCallback callback, void* object) {
    std::lock_guard lock(state().mutex);
    state().errorCallback = callback;
    state().errorObject = object;
}

void setMemoryFunctions(AllocFunction allocate, FreeFunction release, void* object) {
    std::lock_guard lock(state().mutex);
    state().heap.allocate = allocate;
    state().heap.release = release;
    state().heap.object = object;
}

bool initialize(const Config& config) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.info.initialized) {
        reportError("E2009020: The library is already initialized.");
        return false;
    }
    if (config.serverFrequency <= 0.0f || config.outputChannels <= 0 || config.outputSamplingRate <= 0) {
        reportError("E2009021: Invalid configuration.");
        return false;
    }
    s.info.initialized = true;
    s.info.config = config;
    s.workBlock = takeBlock(4096);
    s.buses.clear();
    if (config.acfData != nullptr) {
        if (KitFiles::parseAcf(config.acfData, config.acfSize, s.buses)) {
            s.info.acfRegistered = true;
        } else {
            reportError("E2009022: Failed to register the configuration image (invalid data).");
        }
    }
    s.info.dspBuses = s.buses;
    return true;
}

void finalize() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.info.initialized) {
        return;
    }
    giveBlock(s.workBlock);
    s.workBlock = nullptr;
    s.playbacks.clear();
    s.info.initialized = false;
}

bool isInitialized() {
    std::lock_guard lock(state().mutex);
    return state().info.initialized;
}

void executeServer() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.info.initialized) {
        return;
    }
    ++s.info.serverSteps;
    stepPlaybacks(1.0 / s.info.config.serverFrequency);
}

void awaitServerWork(const std::atomic<bool>& stop) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.serverWork.wait(lock, [&] { return stop.load() || (s.info.initialized && anyNeedsSteps()); });
}

void wakeServer() {
    State& s = state();
    // Under the lock: a waiter between its look at the stop flag and its sleep cannot miss the call.
    std::lock_guard lock(s.mutex);
    s.serverWork.notify_all();
}

void unregisterAcf() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.info.acfRegistered = false;
    s.buses.clear();
}

std::int32_t getNumDspBusSettings() {
    std::lock_guard lock(state().mutex);
    return static_cast<std::int32_t>(state().buses.size());
}

const char* getDspBusSettingName(std::int32_t index) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= s.buses.size()) {
        return nullptr;
    }
    return s.buses[static_cast<std::size_t>(index)].c_str();
}

bool attachDspBusSetting(const char* name) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (name == nullptr || std::find(s.buses.begin(), s.buses.end(), name) == s.buses.end()) {
        reportError("E2011030: Specified DSP bus setting does not exist.");
        return false;
    }
    s.info.attachedBus = name;
    return true;
}

void detachDspBusSetting() {
    std::lock_guard lock(state().mutex);
    state().info.attachedBus.clear();
}

std::uint32_t calculateBitRate(std::int32_t channels, std::int32_t samplingRate) {
    if (channels <= 0 || samplingRate <= 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(channels) * static_cast<std::uint32_t>(samplingRate) * 16u;
}

std::int32_t reserveStreams(const StreamReservation& reservation) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.info.initialized || reservation.maxStreams <= 0) {
        reportError("E2012040: Stream reservation refused.");
        return -1;
    }
    s.info.reservations.push_back(reservation);
    return s.nextReservation++;
}

void releaseStreams(std::int32_t id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (id >= 0 && !s.info.reservations.empty()) {
        s.info.reservations.pop_back();
    }
}

Listener* createListener() {
    std::lock_guard lock(state().mutex);
    auto* listener = new Listener;
    listener->block = takeBlock(256);
    ++state().info.listeners;
    return listener;
}

void destroyListener(Listener* listener) {
    if (listener == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    giveBlock(listener->block);
    --state().info.listeners;
    delete listener;
}

void setDefaultAttenuation(float minDistance, float maxDistance) {
    std::lock_guard lock(state().mutex);
    state().info.attenuationMin = minDistance;
    state().info.attenuationMax = maxDistance;
}

void setListenerPosition(Listener* listener, const Vector& position) {
    if (listener == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    listener->placement.position = position;
}

void setListenerOrientation(Listener* listener, const Vector& front, const Vector& top) {
    if (listener == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    listener->placement.front = front;
    listener->placement.top = top;
}

void updateListener(Listener* listener) {
    if (listener == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    // The state alone: a copy of the whole placement would copy the history too, every update.
    const Testing::Placement& set = listener->placement;
    listener->placement.applied.push_back({set.position, set.front, set.top, {}});
}

Source3d* createSource3d() {
    std::lock_guard lock(state().mutex);
    auto* source = new Source3d;
    source->block = takeBlock(128);
    ++state().info.sources;
    return source;
}

void destroySource3d(Source3d* source) {
    if (source == nullptr) {
        return;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [id, p] : s.playbacks) {
        if (p.source == source) {
            p.source = nullptr;
        }
    }
    for (Player* player : s.players) {
        if (player->source == source) {
            player->source = nullptr;
        }
    }
    giveBlock(source->block);
    --s.info.sources;
    delete source;
}

void setSourcePosition(Source3d* source, const Vector& position) {
    if (source == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    source->position = position;
    source->placement.position = position;
}

void setSourceOrientation(Source3d* source, const Vector& front, const Vector& top) {
    if (source == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    source->front = front;
    source->top = top;
    source->placement.front = front;
    source->placement.top = top;
}

void updateSource(Source3d* source) {
    if (source == nullptr) {
        return;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The state alone: a copy of the whole placement would copy the history too, every update.
    const Testing::Placement& set = source->placement;
    source->placement.applied.push_back({set.position, set.front, set.top, {}});
    for (auto& [id, p] : s.playbacks) {
        if (p.source == source) {
            p.info.position = source->position;
        }
    }
}

VoicePool* createStandardVoicePool(const VoicePoolConfig& config) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (config.numVoices <= 0) {
        reportError("E2013050: Invalid voice pool configuration.");
        return nullptr;
    }
    auto* pool = new VoicePool;
    pool->block = takeBlock(static_cast<std::uint32_t>(64 * config.numVoices));
    pool->config = config;
    s.pools.insert(pool);
    ++s.info.pools;
    return pool;
}

void destroyVoicePool(VoicePool* pool) {
    if (pool == nullptr) {
        return;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    KitMemory::destroy(s.heap, s.pools, s.info.pools, pool);
}

Player* createPlayer(const PlayerConfig& config) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto* player = new Player;
    player->block = takeBlock(512);
    player->info.config = config;
    player->info.volume = 1.0f;
    s.players.insert(player);
    ++s.info.players;
    return player;
}

void destroyPlayer(Player* player) {
    if (player == nullptr) {
        return;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [id, p] : s.playbacks) {
        if (p.owner == player) {
            p.owner = nullptr;
            if (playbackActive(p)) {
                p.info.status = Stop;
            }
        }
    }
    KitMemory::destroy(s.heap, s.players, s.info.players, player);
}

void setPlayerCallback(Player* player, PlayerCallback callback, void* object) {
    if (!checkPlayer(player, "setPlayerCallback")) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->callback = callback;
    player->callbackObject = object;
}

void setVoicePoolIdentifier(Player* player, std::uint32_t identifier) {
    if (!checkPlayer(player, "setVoicePoolIdentifier")) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->info.voicePool = identifier;
}

void setListener(Player* player, Listener* listener) {
    if (!checkPlayer(player, "setListener")) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->info.hasListener = listener != nullptr;
}

void setVolume(Player* player, float volume) {
    if (!checkPlayer(player, "setVolume")) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->info.volume = volume;
}

void setPanType(Player* player, std::int32_t panType) {
    if (!checkPlayer(player, "setPanType")) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->info.panType = panType;
}

void setAisacByName(Player* player, const char* controlName, float value) {
    if (!checkPlayer(player, "setAisacByName") || controlName == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->info.aisacs[controlName] = value;
}

void setSource(Player* player, Source3d* source) {
    if (!checkPlayer(player, "setSource")) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->source = source;
}

void setCueName(Player* player, const char* cueName) {
    if (!checkPlayer(player, "setCueName")) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->cue = cueName != nullptr ? cueName : "";
    player->cueSet = cueName != nullptr;
}

void setStartTime(Player* player, std::int64_t milliseconds) {
    if (!checkPlayer(player, "setStartTime")) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->startTime = milliseconds;
}

void updateAll(Player* player) {
    if (!checkPlayer(player, "updateAll")) {
        return;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    ++player->info.updates;
    for (auto& [id, p] : s.playbacks) {
        if (p.owner == player && playbackActive(p)) {
            p.info.volume = player->info.volume;
            p.info.panType = player->info.panType;
            p.info.aisacs = player->info.aisacs;
        }
    }
}

PlaybackId start(Player* player) {
    if (!checkPlayer(player, "start")) {
        return kInvalidPlayback;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.info.initialized || !player->cueSet) {
        reportError("E2010030: No cue is set on the player.");
        return kInvalidPlayback;
    }
    const KitFiles::Cue* cue = findCue(player->cue);
    if (cue == nullptr) {
        reportError("W2010031: Cannot find the cue '" + player->cue + "' in any loaded cue sheet.");
        return kInvalidPlayback;
    }
    std::int32_t voices = 0;
    std::int32_t busy = 0;
    for (VoicePool* pool : s.pools) {
        if (pool->config.identifier == player->info.voicePool) {
            voices += pool->config.numVoices;
        }
    }
    for (const auto& [id, p] : s.playbacks) {
        if (playbackActive(p) && p.owner != nullptr && p.owner->info.voicePool == player->info.voicePool) {
            ++busy;
        }
    }
    if (busy >= voices) {
        return kInvalidPlayback;
    }
    Playback p;
    p.info.cue = cue->name;
    p.info.status = Prep;
    p.info.volume = player->info.volume;
    p.info.panType = player->info.panType;
    p.info.aisacs = player->info.aisacs;
    p.info.startTime = player->startTime;
    p.info.player = player;
    p.owner = player;
    p.source = player->source;
    if (player->source != nullptr) {
        p.info.position = player->source->position;
    }
    p.length = cue->seconds;
    p.elapsed = static_cast<double>(player->startTime) / 1000.0;
    const PlaybackId id = s.nextPlayback++;
    s.playbacks[id] = p;
    s.serverWork.notify_all();
    return id;
}

void stopAll(Player* player) {
    if (!checkPlayer(player, "stopAll")) {
        return;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [id, p] : s.playbacks) {
        if (p.owner == player && playbackActive(p)) {
            p.info.status = Stop;
        }
    }
}

void pauseAll(Player* player, bool paused) {
    if (!checkPlayer(player, "pauseAll")) {
        return;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [id, p] : s.playbacks) {
        if (p.owner == player && playbackActive(p)) {
            p.info.paused = paused;
        }
    }
    if (!paused) {
        s.serverWork.notify_all();
    }
}

void resumeAll(Player* player) {
    pauseAll(player, false);
}

Status getStatus(PlaybackId id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.playbacks.find(id);
    return it == s.playbacks.end() ? Stop : it->second.info.status;
}

bool isPaused(PlaybackId id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.playbacks.find(id);
    return it != s.playbacks.end() && it->second.info.paused;
}

void stop(PlaybackId id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.playbacks.find(id);
    if (it != s.playbacks.end() && playbackActive(it->second)) {
        it->second.info.status = Stop;
    }
}

CueSheet* loadCueSheet(const char* acbPath, const char* awbPath) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (acbPath == nullptr) {
        reportError("E2011060: No ACB file given.");
        return nullptr;
    }
    std::vector<KitFiles::Cue> cues;
    if (!KitFiles::readFile(acbPath).has_value()) {
        reportError(std::string("E2011061: Failed to open the ACB file '") + acbPath + "'.");
        return nullptr;
    }
    if (!KitFiles::readCueList(acbPath, cues)) {
        reportError(std::string("E2011062: Invalid ACB data in '") + acbPath + "'.");
        return nullptr;
    }
    if (awbPath != nullptr && !KitFiles::readFile(awbPath).has_value()) {
        reportError(std::string("E2011063: Failed to open the AWB file '") + awbPath + "'.");
        return nullptr;
    }
    auto* sheet = new CueSheet;
    sheet->block = takeBlock(1024);
    sheet->acb = acbPath;
    sheet->awb = awbPath != nullptr ? awbPath : "";
    sheet->cues = std::move(cues);
    s.sheets.insert(sheet);
    ++s.info.cueSheets;
    return sheet;
}

void releaseCueSheet(CueSheet* sheet) {
    if (sheet == nullptr) {
        return;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    KitMemory::destroy(s.heap, s.sheets, s.info.cueSheets, sheet);
}

namespace Testing {

void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (Player* p : s.players) {
        delete p;
    }
    for (VoicePool* p : s.pools) {
        delete p;
    }
    for (CueSheet* c : s.sheets) {
        delete c;
    }
    s.players.clear();
    s.pools.clear();
    s.sheets.clear();
    s.playbacks.clear();
    s.buses.clear();
    s.info = KitInfo{};
    s.errorCallback = nullptr;
    s.errorObject = nullptr;
    s.heap = KitMemory::Heap{};
    s.workBlock = nullptr;
    s.nextPlayback = 0;
    s.nextReservation = 0;
}

KitInfo kit() {
    std::lock_guard lock(state().mutex);
    KitInfo info = state().info;
    info.outstandingBlocks = state().heap.outstanding;
    info.blocksTaken = state().heap.taken;
    return info;
}

PlaybackInfo playback(PlaybackId id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.playbacks.find(id);
    return it == s.playbacks.end() ? PlaybackInfo{} : it->second.info;
}

PlayerInfo player(const Player* player) {
    std::lock_guard lock(state().mutex);
    return player != nullptr ? player->info : PlayerInfo{};
}

std::vector<PlaybackId> playbacksOf(const Player* player) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<PlaybackId> ids;
    for (const auto& [id, p] : s.playbacks) {
        if (p.owner == player) {
            ids.push_back(id);
        }
    }
    return ids;
}

std::vector<PlaybackInfo> playbacksFrom(PlaybackId first) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<PlaybackInfo> infos;
    for (auto it = s.playbacks.lower_bound(first); it != s.playbacks.end(); ++it) {
        infos.push_back(it->second.info);
    }
    return infos;
}

Placement listenerPlacement(const Listener* listener) {
    std::lock_guard lock(state().mutex);
    return listener != nullptr ? listener->placement : Placement{};
}

Placement sourcePlacement(const Source3d* source) {
    std::lock_guard lock(state().mutex);
    return source != nullptr ? source->placement : Placement{};
}

Vector sourcePosition(const Source3d* source) {
    std::lock_guard lock(state().mutex);
    return source != nullptr ? source->position : Vector{};
}

VoicePoolConfig voicePool(const VoicePool* pool) {
    std::lock_guard lock(state().mutex);
    return pool != nullptr ? pool->config : VoicePoolConfig{};
}

std::string cueSheetAcb(const CueSheet* sheet) {
    std::lock_guard lock(state().mutex);
    return sheet != nullptr ? sheet->acb : "";
}

std::string cueSheetAwb(const CueSheet* sheet) {
    std::lock_guard lock(state().mutex);
    return sheet != nullptr ? sheet->awb : "";
}

void advance(double seconds) {
    std::lock_guard lock(state().mutex);
    stepPlaybacks(seconds);
}

} // namespace Testing

} // namespace SoundKit
