#include "Pomlib/Audio/AppAudio.h"

#include "Platform/Sound/SoundKit.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "Xellib/Source/Audio/Allocator.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Audio/AudioRoot.h"
#include "Xellib/Source/System/File.h"
#include "Xellib/Source/System/FixedString.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace SoundManager {
namespace {

constexpr const char* kTag = "Pomlib\\Audio\\AppAudio";
constexpr const char* kFunction = "SoundManager::TAppAudio::createAudioManager";

std::atomic<bool> g_audioExit{false};
std::atomic<XelEngine::IAudioRoot**> g_audioRootSlot{nullptr};
std::atomic<CMoviePlayer*> g_moviePlayer{nullptr};
std::atomic<TAppAudio*> g_appAudio{nullptr};
std::mutex g_hooksMutex;
EngineAudioHooks g_hooks;

const Xellib::SingletonResetRegistration g_resetAppAudio(&ResetForTesting);

EngineAudioHooks hooks() {
    std::lock_guard lock(g_hooksMutex);
    return g_hooks;
}

perid::audio::device* currentDevice() {
    XelEngine::IAudioRoot** slot = g_audioRootSlot.load(std::memory_order_acquire);
    if (slot == nullptr || *slot == nullptr) {
        return nullptr;
    }
    return (*slot)->getDevice();
}

// The track of a table row, for the operations the exit flag silences.
perid::audio::track* rowTrack(std::int32_t index) {
    if (g_audioExit.load(std::memory_order_acquire) || index < 0 || index >= kTrackCount) {
        return nullptr;
    }
    perid::audio::device* dev = currentDevice();
    return dev != nullptr ? dev->find_track(kTrackTable[static_cast<std::size_t>(index)].name) : nullptr;
}

// The whole configuration file in a new block; none when it cannot be read.
perid::audio::config_image readConfigImage(const char* path) {
    perid::audio::config_image image;
    if (path == nullptr) {
        return image;
    }
    Xellib::File file;
    if (!file.open(path)) {
        return image;
    }
    const std::uint32_t size = file.getSize();
    auto* data = new std::uint8_t[size == 0 ? 1 : size];
    if (file.read(data, size) != 0) {
        delete[] data;
        return image;
    }
    image.data = data;
    image.size = size;
    image.owned = true;
    return image;
}

template <typename T> T* newInRegistry(std::int32_t line) {
    void* block = Xellib::CpuMemAlloc(sizeof(T), kTag, kFunction, line);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<T*>(block);
}

} // namespace

void SetEngineAudioHooks(const EngineAudioHooks& newHooks) {
    std::lock_guard lock(g_hooksMutex);
    g_hooks = newHooks;
}

TAppAudio::TAppAudio(IEvent* parentHub) : _moviePlayer(std::make_unique<CMoviePlayer>()) {
    if (parentHub != nullptr) {
        parentHub->AddChild(this);
    }
    Bind(CHashWrap("SetReverbPower"), [this](void* data) {
        if (data != nullptr) {
            float value;
            std::memcpy(&value, data, sizeof value);
            OnSetReverbPower(value);
        }
        return false;
    });
    Xellib::Hardware::getInstance()->setCloseCallbacks(&PauseAllTracks, &ResumeAllTracks);
    g_appAudio.store(this, std::memory_order_release);
}

TAppAudio* TAppAudio::Current() {
    return g_appAudio.load(std::memory_order_acquire);
}

XelEngine::IAudioRoot** TAppAudio::createAudioManager(const ConstructAppAudioArgs& args) {
    const EngineAudioHooks engine = hooks();
    if (engine.createAudioRoot == nullptr) {
        return nullptr;
    }
    auto* deviceBlock = newInRegistry<perid::audio::device>(242);
    perid::audio::device_config config;
    config.threadModel = perid::audio::auto_process;
    config.serverFrequency = static_cast<std::uint32_t>(args.serverFrequency);
    config.maxSources = 99;
    config.samplingRate = 48000;
    config.outputChannels = 6;
    config.configImage = readConfigImage(args.acfPath);
    config.allocator = perid::default_allocator();
    try {
        _device = new (deviceBlock) perid::audio::device(std::move(config));
    } catch (...) {
        Xellib::MemFree(deviceBlock);
        throw;
    }

    _audioRootSlot = newInRegistry<XelEngine::IAudioRoot*>(255);
    *_audioRootSlot = engine.createAudioRoot(_device);

    for (const TrackRow& row : kTrackTable) {
        auto** slot = newInRegistry<perid::audio::track*>(260);
        *slot = new perid::audio::track(row.name,
                                        {.waverCount = row.wavers,
                                         .volume = 1.0f,
                                         .kind = row.kind,
                                         .maxSamplingRate = row.maxSamplingRate},
                                        {});
        _trackSlots.push_back(slot);
        _device->add_track(*slot);
    }

    g_moviePlayer.store(_moviePlayer.get(), std::memory_order_release);
    _moviePlayer->Clear();
    _moviePlayer->CreateTexture(static_cast<std::uint32_t>(args.movieWidth),
                                static_cast<std::uint32_t>(args.movieHeight));
    _moviePlayer->CreatePool();
    return _audioRootSlot;
}

void TAppAudio::ReloadCueSheets(const std::vector<std::string>& names, std::int32_t voiceIndex) {
    XelEngine::IAudioRoot* root = _audioRootSlot != nullptr ? *_audioRootSlot : nullptr;
    if (root == nullptr) {
        return;
    }
    for (const std::string& name : names) {
        if (name.find("bgm") == std::string::npos) {
            root->releaseCueSheet(name.c_str());
        }
    }
    for (const std::string& name : names) {
        if (name.find("bgm") == std::string::npos) {
            const std::string path = "GameData/" + GetCueSheetPath(name.c_str(), voiceIndex);
            root->registerCueSheet(path.c_str(), name.c_str(), nullptr);
        }
    }
}

void TAppAudio::OnSetReverbPower(float value) {
    if (_device == nullptr) {
        return;
    }
    for (const TrackRow& row : kTrackTable) {
        perid::audio::track* t = _device->find_track(row.name);
        if (t == nullptr) {
            continue;
        }
        SoundKit::Player* player = t->native_handle();
        SoundKit::setAisacByName(player, "AisacControl04", value);
        SoundKit::updateAll(player);
    }
}

TAppAudio::~TAppAudio() {
    TAppAudio* self = this;
    g_appAudio.compare_exchange_strong(self, nullptr);
    g_moviePlayer.store(nullptr, std::memory_order_release);
    _moviePlayer->Shutdown();
    if (_audioRootSlot != nullptr) {
        XelEngine::IAudioRoot** published = _audioRootSlot;
        g_audioRootSlot.compare_exchange_strong(published, nullptr);
        if (*_audioRootSlot != nullptr) {
            (*_audioRootSlot)->releaseReference();
        }
        Xellib::MemFree(_audioRootSlot);
        _audioRootSlot = nullptr;
    }
    for (perid::audio::track** slot : _trackSlots) {
        perid::audio::delete_track(*slot);
        Xellib::MemFree(slot);
    }
    _trackSlots.clear();
    if (_device != nullptr) {
        _device->~device();
        Xellib::MemFree(_device);
        _device = nullptr;
    }
    _moviePlayer.reset();
    RemoveAllHandlers();
}

XelEngine::Component::ComponentBase* CreateAudioPlay(const char* cue, std::int32_t trackIndex,
                                                     XelEngine::Component::IAudioEndListener* listener) {
    if (trackIndex < 0 || trackIndex >= kTrackCount) {
        return nullptr;
    }
    const EngineAudioHooks engine = hooks();
    if (engine.createAudioPlay == nullptr) {
        return nullptr;
    }
    // Longer names are cut to the buffer, never overrun.
    tsd::fixed_string<64> name;
    name = cue != nullptr ? cue : "";
    const TrackRow& row = kTrackTable[static_cast<std::size_t>(trackIndex)];
    return engine.createAudioPlay(name.c_str(), row.name, listener, row.kind == 0);
}

void SetTrackVolume(const char* trackName, float volume) {
    perid::audio::device* dev = currentDevice();
    if (dev == nullptr || trackName == nullptr) {
        return;
    }
    if (perid::audio::track* t = dev->find_track(trackName)) {
        t->volume(volume);
    }
}

void PauseTrack(std::int32_t index) {
    if (perid::audio::track* t = rowTrack(index)) {
        t->pause();
    }
}

void ResumeTrack(std::int32_t index) {
    if (perid::audio::track* t = rowTrack(index)) {
        t->resume();
    }
}

void StopTrack(std::int32_t index) {
    if (perid::audio::track* t = rowTrack(index)) {
        t->stop();
    }
}

void PauseAllTracks() {
    for (std::int32_t i = 0; i < kTrackCount; ++i) {
        PauseTrack(i);
    }
}

void ResumeAllTracks() {
    for (std::int32_t i = 0; i < kTrackCount; ++i) {
        ResumeTrack(i);
    }
}

std::string GetCueSheetPath(const char* path, std::int32_t voiceIndex) {
    static constexpr const char* kFolders[] = {"Sound/acb", "Sound_us/acb", "Sound_asia/acb", "Sound_ko/acb"};
    const std::string given = path != nullptr ? path : "";
    if (voiceIndex < 0 || voiceIndex > 3) {
        return given;
    }
    const std::size_t cut = given.rfind('/');
    // Callers pass paths with a folder; a bare name keeps its own separator-less form.
    const std::string tail = cut == std::string::npos ? "/" + given : given.substr(cut);
    return kFolders[voiceIndex] + tail;
}

void SetAudioExitFlag() {
    g_audioExit.store(true, std::memory_order_release);
}

bool IsAudioExitFlagSet() {
    return g_audioExit.load(std::memory_order_acquire);
}

XelEngine::IAudioRoot** GetAudioRootSlot() {
    return g_audioRootSlot.load(std::memory_order_acquire);
}

void SetAudioRootSlot(XelEngine::IAudioRoot** slot) {
    g_audioRootSlot.store(slot, std::memory_order_release);
}

CMoviePlayer* GetMoviePlayer() {
    return g_moviePlayer.load(std::memory_order_acquire);
}

void SetMoviePlayerForTesting(CMoviePlayer* player) {
    g_moviePlayer.store(player, std::memory_order_release);
}

void ResetForTesting() {
    g_audioExit.store(false, std::memory_order_release);
    g_audioRootSlot.store(nullptr, std::memory_order_release);
    g_moviePlayer.store(nullptr, std::memory_order_release);
    SetEngineAudioHooks({});
}

} // namespace SoundManager
