/*
 * Sets up the application audio once and tries to give the engine an audio root to play through.
 * constructAppAudio installs the creation hooks, builds the task and asks it for a root, falling
 * back to one over the default device. Whichever root is then current supplies the device for
 * setupAudioCategories, which refills the shared g_categories array, so the array reflects only
 * the latest call.
 */
#include "Runtime/Private/Audio/AppAudioSetup.h"

#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/Task.h"

namespace XelEngine {
namespace {

struct AudioCategory {
    const char* name;
    std::uint64_t voices;
    bool positional;
};
// Row order matters: g_categories keeps indexes 0 to 3 only, so a row given voices at index 4 or
// later would get a track that the returned array doesn't hold. Zero voices means no track is
// looked up or created.
constexpr AudioCategory kCategories[8] = {
    {"engine_se", 16, true},       {"engine_se_2d", 4, false},   {"engine_voice", 16, true},
    {"engine_voice_2d", 4, false}, {"engine_menu_3d", 0, true},  {"engine_menu_2d", 0, false},
    {"engine_bgm", 0, false},      {"engine_ambient", 0, false},
};
std::array<perid::audio::track*, 4> g_categories{};

IAudioRoot* createRoot(perid::audio::device* device) {
    auto* root = new AudioRootObject(device);
    root->initializeOnce();
    return root;
}

Component::ComponentBase* createPlay(const char* cue, const char* track,
                                     Component::IAudioEndListener* listener, bool positional) {
    Component::AudioPlay* play = positional
                                     ? createComponent<Component::Audio3dPlay>(true, cue, track, listener)
                                     : createComponent<Component::AudioPlay>(true, cue, track, listener);
    play->setUserName(cue);
    return play;
}

} // namespace

void installAppAudioHooks() {
    SoundManager::SetEngineAudioHooks({.createAudioRoot = &createRoot, .createAudioPlay = &createPlay});
}

SoundManager::TAppAudio* constructAppAudio(Xellib::Task* engineRoot, IEvent* engineHub,
                                           const SoundManager::ConstructAppAudioArgs& args,
                                           AudioRootObject** ownRoot) {
    // Cleared before the early return, so a refused second request also leaves null here. It stays
    // null too when the task supplies its own root.
    if (ownRoot != nullptr) {
        *ownRoot = nullptr;
    }
    if (SoundManager::TAppAudio::Current() != nullptr) {
        DebugPrintf("Create TAppAudio, but already exist TAppAudio yet.\n");
        return nullptr;
    }
    // The hooks must be in place before createAudioManager runs further down.
    installAppAudioHooks();
    auto* task = new SoundManager::TAppAudio(engineHub);
    // Without an engine root the task is still built and returned, just with no parent.
    if (engineRoot != nullptr) {
        engineRoot->appendChild(task);
    }
    // A sound kit that refuses to start throws (after logging it); the game then goes on without
    // sound rather than ending here.
    IAudioRoot** slot = nullptr;
    try {
        slot = task->createAudioManager(args);
    } catch (const perid::audio::bad_audio_initialize&) {
        slot = nullptr;
    }
    // Both levels are tested, since a valid slot may still hold a null root; either case takes the
    // fallback.
    if (slot != nullptr && *slot != nullptr) {
        SoundManager::SetAudioRootSlot(slot);
        setAudioRoot(*slot);
    } else {
        AudioRootObject* root = nullptr;
        try {
            root = AudioRootObject::createWithDefaultDevice();
        } catch (const perid::audio::bad_audio_initialize&) {
            root = nullptr;
        }
        if (root != nullptr) {
            setAudioRoot(root);
        }
        if (ownRoot != nullptr) {
            *ownRoot = root;
        }
    }
    // Read back here so both branches end the same way; with no root, the null device just empties
    // the categories.
    IAudioRoot* root = getAudioRoot();
    setupAudioCategories(root != nullptr ? root->getDevice() : nullptr);
    return task;
}

const std::array<perid::audio::track*, 4>& setupAudioCategories(perid::audio::device* device) {
    // Only the engine's own root can take new tracks; another root's device keeps what it has.
    AudioRootObject* root = getAudioRootObject();
    // Emptied first, so skipped rows and a null device leave null instead of tracks from an
    // earlier device.
    g_categories.fill(nullptr);
    for (std::size_t i = 0; i < std::size(kCategories); ++i) {
        const AudioCategory& category = kCategories[i];
        if (device == nullptr || category.voices == 0) {
            continue;
        }
        perid::audio::track* track = device->find_track(category.name);
        if (track == nullptr && root != nullptr && root->getDevice() == device) {
            track = category.positional ? root->createTrack3d(category.name, category.voices)
                                        : root->createTrack2d(category.name, category.voices);
        }
        if (i < g_categories.size()) {
            g_categories[i] = track;
        }
    }
    return g_categories;
}

const char* getAudioCategory(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kCategories)) || getAudioRoot() == nullptr) {
        return "";
    }
    return kCategories[index].name;
}

} // namespace XelEngine
