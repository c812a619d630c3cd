/*
 * Routes the creation of sounds, attack senders and effect handles through replaceable function
 * objects. The defaults build the object directly, and the component defaults then pass it through
 * a shared finishing step before handing it back. The generate functions call whatever is
 * installed and report a null result, but still return it, so callers have to cope with null. The
 * four function objects are global state that a registered reset empties, after which the defaults
 * must be installed again.
 */
#include "Runtime/Private/EngineGenerateCrass.h"

#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAssert.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/Singleton.h"

namespace XelEngine {

AudioPlayGenerator audioPlayGenerator;
Audio3dPlayGenerator audio3dPlayGenerator;
CollisionAttackSendGenerator collisionAttackSendGenerator;
EffectPlayGenerator effectPlayGenerator;

namespace {

constexpr const char* kPath = "Runtime\\Private\\EngineGenerateCrass";

// Assigning null empties a std::function, so this also drops whatever a game's own generator had
// captured.
void clearGenerators() {
    audioPlayGenerator = nullptr;
    audio3dPlayGenerator = nullptr;
    collisionAttackSendGenerator = nullptr;
    effectPlayGenerator = nullptr;
}

const Xellib::SingletonResetRegistration g_resetEngineGenerateCrass(&clearGenerators);

// The shared pattern: the engine must exist, the component is set up once and goes with its parent.
template <typename T> T* finishComponent(T* component) {
    // A component that is already initialised is not set up a second time.
    if (!component->impl().initialised) {
        component->initializeOnce();
    }
    // Uses the lookup that may find no manager. The component is then still returned, only without
    // the delete-with-parent mark.
    if (ComponentManager* manager = findComponentManager()) {
        manager->setDeleteWithParent(component, 1);
    }
    return component;
}

} // namespace

Component::AudioPlay* newAudioPlay(const tsd::string& cueName, const tsd::string& trackName) {
    getComponentManager();
    return finishComponent(new Component::AudioPlay(cueName.c_str(), trackName.c_str()));
}

Component::Audio3dPlay* newAudio3dPlay(const tsd::string& cueName, const tsd::string& trackName) {
    getComponentManager();
    return finishComponent(new Component::Audio3dPlay(cueName.c_str(), trackName.c_str()));
}

Component::Action::CollisionAttackSend* newCollisionAttackSend() {
    getComponentManager();
    return finishComponent(new Component::Action::CollisionAttackSend());
}

EffectPlay* newEffectPlay() {
    // An effect handle skips finishComponent, so it gets neither the one-time set-up nor the
    // delete-with-parent mark here.
    return new EffectPlay();
}

void installDefaultGenerators() {
    audioPlayGenerator = &newAudioPlay;
    audio3dPlayGenerator = &newAudio3dPlay;
    collisionAttackSendGenerator = &newCollisionAttackSend;
    effectPlayGenerator = &newEffectPlay;
}

Component::AudioPlay* generateAudioPlay(const tsd::string& cueName, const tsd::string& trackName) {
    Component::AudioPlay* ret = audioPlayGenerator(cueName, trackName);
    if (ret == nullptr) {
        assertReport("ret", kPath, 51);
    }
    return ret;
}

Component::Audio3dPlay* generateAudio3dPlay(const tsd::string& cueName, const tsd::string& trackName) {
    Component::Audio3dPlay* ret = audio3dPlayGenerator(cueName, trackName);
    if (ret == nullptr) {
        assertReport("ret", kPath, 57);
    }
    return ret;
}

EffectPlay* generateEffectPlay() {
    // Unlike the two sound functions, this one tests for an empty generator first, so that case
    // ends in the report below instead of an exception.
    EffectPlay* ret = effectPlayGenerator ? effectPlayGenerator() : nullptr;
    if (ret == nullptr) {
        assertReport("ret", kPath, 69);
    }
    return ret;
}

} // namespace XelEngine
