#include "Runtime/Private/Audio/AppAudioSetup.h"

#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/Task.h"

namespace XelEngine {
namespace {

constexpr const char* kCategories[4] = {"engine_se", "engine_se_2d", "engine_voice", "engine_voice_2d"};
std::array<perid::audio::track*, 4> g_categories{};

IAudioRoot* createRoot(perid::audio::device* device) {
    auto* root = new AudioRootObject(device, false);
    root->initializeOnce();
    return root;
}

Component::ComponentBase* createPlay(const char* cue, const char* track, Component::IAudioEndListener* listener,
                                     bool positional) {
    Component::AudioPlay* play = positional ? createComponent<Component::Audio3dPlay>(true, cue, track, listener)
                                            : createComponent<Component::AudioPlay>(true, cue, track, listener);
    play->setUserName(cue);
    return play;
}

} // namespace

void installAppAudioHooks() {
    SoundManager::SetEngineAudioHooks({.createAudioRoot = &createRoot, .createAudioPlay = &createPlay});
}

SoundManager::TAppAudio* constructAppAudio(Xellib::Task* engineRoot, IEvent* engineHub,
                                           const SoundManager::ConstructAppAudioArgs& args) {
    if (SoundManager::TAppAudio::Current() != nullptr) {
        DebugPrintf("Create TAppAudio, but already exist TAppAudio yet.\n");
        return nullptr;
    }
    installAppAudioHooks();
    auto* task = new SoundManager::TAppAudio(engineHub);
    if (engineRoot != nullptr) {
        engineRoot->appendChild(task);
    }
    IAudioRoot** slot = task->createAudioManager(args);
    if (slot != nullptr && *slot != nullptr) {
        SoundManager::SetAudioRootSlot(slot);
        setAudioRoot(*slot);
    } else {
        setAudioRoot(AudioRootObject::createWithDefaultDevice());
    }
    setupAudioCategories(getAudioRoot()->getDevice());
    return task;
}

const std::array<perid::audio::track*, 4>& setupAudioCategories(perid::audio::device* device) {
    for (std::size_t i = 0; i < g_categories.size(); ++i) {
        g_categories[i] = device != nullptr ? device->find_track(kCategories[i]) : nullptr;
    }
    return g_categories;
}

const char* getAudioCategory(int index) {
    return index >= 0 && index < 4 ? kCategories[index] : nullptr;
}

} // namespace XelEngine
