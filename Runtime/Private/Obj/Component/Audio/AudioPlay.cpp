#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"

#include "Platform/Sound/SoundKit.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Audio/AudioDevice.h"

namespace XelEngine::Component {

AudioPlay::Impl::~Impl() {
    perid::audio::stop(sound);
}

AudioPlay::AudioPlay(const char* cueName, const char* trackName, IAudioEndListener* listener)
    : _audio(std::make_unique<Impl>()) {
    _audio->cueName = cueName;
    _audio->trackName = trackName;
    _audio->owner = this;
    _audio->listener = listener;
    AudioRootObject* root = getAudioRootObject();
    perid::audio::device* device = root != nullptr ? root->getDevice() : nullptr;
    if (device != nullptr) {
        if (perid::audio::track* track = device->find_track(_audio->trackName.c_str())) {
            _audio->sound = track->play(_audio->cueName.c_str());
        }
    }
    if (root != nullptr) {
        root->attachChild(this);
    }
}

AudioPlay::~AudioPlay() {
    _audio.reset();
}

void AudioPlay::update(float) {
    perid::audio::waver* sound = _audio->sound;
    if (perid::audio::is_playing(sound)) {
        return;
    }
    if (sound != nullptr && SoundKit::isPaused(sound->param->playbackId.load())) {
        return;
    }
    if (_audio->listener != nullptr && !_audio->listener->onAudioEnd(this)) {
        return;
    }
    getComponentManager()->deleteComponent(this);
}

void Audio3dPlay::update(float step) {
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
    AudioPlay::update(step);
}

void AudioPlay::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("AudioPlay");
}

} // namespace XelEngine::Component
