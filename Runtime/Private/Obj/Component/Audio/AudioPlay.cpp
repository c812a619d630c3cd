/*
 * Plays one cue as a component that deletes itself when the sound has ended. The constructor
 * starts the cue through the audio root's device and track, and a private record keeps the sound
 * handle, the names and an optional end listener. Each update checks whether the sound is still
 * playing, being prepared or paused; if not, the listener may hold the component back, otherwise
 * it is handed over for deletion. The 3D variant first moves its sound source to the component's
 * world placement.
 */
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"

#include "Platform/Sound/SoundKit.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Audio/AudioDevice.h"

#include <new>

namespace XelEngine::Component {

class AudioPlay::Impl final : public AudioData {
public:
    // Starts the cue when the engine's audio root has a device with that track; else no sound.
    Impl(const char* cue, const char* track, AudioPlay* owner, IAudioEndListener* listener)
        : _cueName(cue != nullptr ? cue : ""), _trackName(track != nullptr ? track : ""), _owner(owner),
          _listener(listener) {
        // A missing root, device or track leaves the handle null; the component is still created
        // and its update then ends it like a finished sound.
        AudioRootObject* root = getAudioRootObject();
        perid::audio::device* device = root != nullptr ? root->getDevice() : nullptr;
        if (device != nullptr) {
            if (perid::audio::track* t = device->find_track(_trackName.c_str())) {
                _sound = t->play(_cueName.c_str());
            }
        }
    }
    // Ties the sound to the record: deleting the component also stops what it plays.
    ~Impl() override { stop(); }
    void stop() { perid::audio::stop(_sound); }

    perid::audio::waver* soundHandle() override { return _sound; }
    const perid::audio::waver* soundHandle() const override { return _sound; }
    const char* trackName() const override { return _trackName.c_str(); }
    const char* cueName() const override { return _cueName.c_str(); }
    IAudioEndListener* listener() const { return _listener; }
    AudioPlay* owner() const { return _owner; }

private:
    perid::audio::waver* _sound = nullptr;
    // Held by value, because a caller's text may be short-lived: createEventSound passes the
    // characters of a local string.
    tsd::fixed_string<64> _cueName;
    tsd::fixed_string<64> _trackName;
    AudioPlay* _owner;
    IAudioEndListener* _listener;
};

AudioPlay::AudioPlay(const char* cueName, const char* trackName) : AudioPlay(cueName, trackName, nullptr) {}

AudioPlay::AudioPlay(const char* cueName, const char* trackName, IAudioEndListener* listener) {
    // The record lives in engine memory owned by the component; the heap stands in without an engine.
    void* block = allocOwned(sizeof(Impl), alignof(Impl));
    // Remembers which allocator supplied the block, because the destructor must give it back to
    // the same one.
    _engineBlock = block != nullptr;
    if (block == nullptr) {
        block = ::operator new(sizeof(Impl));
    }
    _audio = new (block) Impl(cueName, trackName, this, listener);
    // The audio root is the first parent; createEventSound afterwards attaches the sound to a
    // model or the owner instead.
    if (AudioRootObject* root = getAudioRootObject()) {
        root->attachChild(this);
    }
}

AudioPlay::~AudioPlay() {
    // The record was built by placement new, so its destructor is called by hand before the memory
    // is released. That call also stops the sound.
    _audio->~Impl();
    if (_engineBlock) {
        freeOwned(_audio);
    } else {
        ::operator delete(_audio);
    }
    _audio = nullptr;
}

void AudioPlay::stopSound() {
    _audio->stop();
}

AudioData& AudioPlay::audioData() const {
    return *_audio;
}

perid::audio::waver* AudioPlay::soundHandle() const {
    return _audio->soundHandle();
}

const char* AudioPlay::cueName() const {
    return _audio->cueName();
}

const char* AudioPlay::trackName() const {
    return _audio->trackName();
}

IAudioEndListener* AudioPlay::endListener() const {
    return _audio->listener();
}

void AudioPlay::update(float) {
    perid::audio::waver* sound = _audio->soundHandle();
    // A playing sound leaves early. Past this point a null handle skips the preparing and paused
    // checks, so a cue that never started goes straight to the listener and then to deletion.
    if (perid::audio::is_playing(sound)) {
        return;
    }
    // Still being prepared, or held by a pause: not ended yet.
    if (sound != nullptr) {
        const SoundKit::PlaybackId id = sound->param->playbackId.load();
        if (SoundKit::getStatus(id) == SoundKit::Prep || SoundKit::isPaused(id)) {
            return;
        }
    }
    // A listener that returns false keeps the component alive and is asked again at the next
    // update while the sound stays ended. Without a listener the component is deleted at once.
    if (_audio->listener() != nullptr && !_audio->listener()->onAudioEnd(this)) {
        return;
    }
    getComponentManager()->deleteComponent(this);
}

void Audio3dPlay::update(float step) {
    // Without a handle there is no source to move, but the base update below must still run to end
    // the component.
    if (perid::audio::waver* sound = soundHandle()) {
        SoundKit::Source3d* source = sound->source->handle;
        Vector4 position;
        getWorldPosition(position);
        SoundKit::setSourcePosition(source, {position.x, position.y, position.z});
        SoundKit::updateSource(source);
        Xellib::Matrix44 world;
        getWorldMatrix(world);
        // The world direction of local +Z: the world matrix's third column.
        SoundKit::setSourceOrientation(source, {world.m[0][2], world.m[1][2], world.m[2][2]},
                                       {0.0f, 1.0f, 0.0f});
        SoundKit::updateSource(source);
    }
    // Runs last because it may hand this component over for deletion, after which its placement
    // should no longer be used.
    AudioPlay::update(step);
}

void AudioPlay::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("AudioPlay");
}

} // namespace XelEngine::Component
