// Sound effect and voice events of the default action handler set.

#include "Platform/Rand.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Logic/TargetDeadDelete.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <algorithm>

namespace XelEngine::Component::Action::Eventer {

namespace {

// Numbering starts at 1: ("se_name", 3) gives "se_name1", "se_name2" and "se_name3".
std::vector<std::string> numberedNames(const char* base, int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back(base + std::to_string(i));
    }
    return names;
}

} // namespace

ComponentBase* EventerActionDefault::createEventSound(const sEvent& event,
                                                      const std::vector<std::string>& names,
                                                      const char* category) {
    GameObject* owner = getOwnerObject();
    if (owner == nullptr || getAudioRootObject() == nullptr) {
        return nullptr;
    }
    std::vector<std::string> texts;
    // Runs parallel to texts, so that the conversion hook gets the variable the chosen text came
    // from. The pointers refer into names, which outlives this call.
    std::vector<const std::string*> chosenNames;
    for (const std::string& name : names) {
        std::string text = event.getString(name);
        if (!text.empty()) {
            texts.push_back(std::move(text));
            chosenNames.push_back(&name);
        }
    }
    // Also keeps the modulo below from dividing by zero.
    if (texts.empty()) {
        return nullptr;
    }
    // Empty texts were left out, so they take no share of the draw. With "se_name1" and "se_name3"
    // filled and "se_name2" empty, a random 5 gives 5 % 2 = 1, which picks the text of "se_name3".
    const std::size_t j = static_cast<std::size_t>(Crt::rand()) % texts.size();
    const std::string cue = convertSoundName(texts[j], event.name, *chosenNames[j]);
    ComponentBase* sound = generateAudio3dPlay(cue.c_str(), category != nullptr ? category : "");
    if (sound == nullptr) {
        return nullptr;
    }
    sound->setUserName(cue);
    const std::vector<ComponentBase*> found =
        owner->getComponentsByName(event.getString("bind_comp").c_str());
    if (auto* model = found.empty() ? nullptr : dynamic_cast<Model*>(found.front())) {
        model->attachChild(sound);
        sound->setParentJoint(event.getListItemName("bind_joint"));
    } else {
        owner->attachChild(sound);
    }
    return sound;
}

ComponentBase* EventerActionDefault::startSoundEffect(const sEvent& event) {
    static const std::vector<std::string> kNames = numberedNames("se_name", 3);
    ComponentBase* sound = createEventSound(event, kNames, getAudioCategory(0));
    // A following sound stays bound where createEventSound attached it; a null result leaves here
    // as well.
    if (sound == nullptr || event.getBool("bind_follow")) {
        return sound;
    }
    // Left where it was: a holder in the world plays it and goes when the sound is gone.
    Vector4 position;
    Vector4 rotation;
    Vector4 scale;
    // The world placement must be read before the detach, while the parent and joint still
    // contribute to it.
    sound->getWorldPosition(position);
    sound->getWorldRotation(rotation);
    sound->getWorldScale(scale);
    if (ComponentBase* parent = sound->getParent()) {
        parent->detachChild(sound);
    }
    // The local placement is reset because the holder takes over the world placement; keeping both
    // would apply the offset twice.
    sound->setLocalPosition({0.0f, 0.0f, 0.0f, 1.0f});
    sound->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    sound->setLocalScale({1.0f, 1.0f, 1.0f, 1.0f});
    GameObject* holder = nullptr;
    createGameObject(getComponentManager(), holder);
    auto* watcher = createComponent<TargetDeadDelete>(true);
    watcher->watchAny(sound);
    holder->attachChild(watcher);
    holder->attachChild(sound);
    holder->setLocalPosition(position);
    holder->setLocalRotation(rotation);
    holder->setLocalScale(scale);
    // The sound is returned, not its holder, so _startSE_Loop links the sound itself and the end
    // handler can delete it whether or not it was detached.
    return sound;
}

void EventerActionDefault::_startSE_OneShot(const sEvent& event) {
    startSoundEffect(event);
}

void EventerActionDefault::_startSE_Loop(const sEvent& event) {
    if (ComponentBase* sound = startSoundEffect(event)) {
        addActiveEvent(event, sound);
    }
}

void EventerActionDefault::_endSE_Loop(const sEvent& event) {
    const int index = findActiveEvent(event);
    ComponentBase* sound = activeEventObject(index);
    // Erased even if the sound is already gone, after its object has been read through the index.
    removeActiveEvent(index);
    if (sound != nullptr) {
        getComponentManager()->deleteComponent(sound);
    }
}

// Plays at most one voice per group on the owner. The playing voice is found by a component name
// built from the group number, such as "act_evt_voice2" for group 2, and the priority it started
// with is kept in _voicePriorities.
void EventerActionDefault::_startVoice(const sEvent& event) {
    GameObject* owner = getOwnerObject();
    if (owner == nullptr) {
        return;
    }
    const std::int32_t group = event.getInt("group");
    const std::int32_t priority = event.getInt("priority");
    const std::string tag = "act_evt_voice" + std::to_string(group);
    std::vector<std::pair<std::int32_t, std::int32_t>>& priorities = *_voicePriorities;
    auto stored = std::find_if(priorities.begin(), priorities.end(),
                               [group](const auto& pair) { return pair.first == group; });
    const std::vector<ComponentBase*> playing = owner->getComponentsByName(tag.c_str());
    if (!playing.empty()) {
        // Only a strictly lower priority is refused: against a stored 5, a 4 returns here while a
        // 5 replaces the playing voice. A group without a stored entry counts as 0. The stored
        // value outlives its voice but is not consulted here once nothing plays.
        if (priority < (stored != priorities.end() ? stored->second : 0)) {
            return; // the playing voice wins
        }
        getComponentManager()->deleteComponent(playing.front());
    }
    static const std::vector<std::string> kNames = numberedNames("voice_name", 5);
    ComponentBase* voice = createEventSound(event, kNames, getAudioCategory(2));
    if (voice == nullptr) {
        return;
    }
    // Replaces the cue name set by createEventSound; without the tag the next start of this group
    // would not find the voice.
    voice->setUserName(tag);
    if (stored != priorities.end()) {
        stored->second = priority;
    } else {
        priorities.emplace_back(group, priority);
    }
}

} // namespace XelEngine::Component::Action::Eventer
