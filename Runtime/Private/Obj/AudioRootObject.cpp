#include "Runtime/Private/Obj/AudioRootObject.h"

#include "Xellib/Source/Audio/Allocator.h"
#include "Xellib/Source/Audio/AudioDevice.h"

namespace XelEngine {

AudioRootObject::AudioRootObject(perid::audio::device* device, bool ownsDevice)
    : _device(device), _ownsDevice(ownsDevice) {}

AudioRootObject* AudioRootObject::createWithDefaultDevice() {
    perid::audio::device_config config;
    config.threadModel = perid::audio::auto_process;
    config.serverFrequency = 60;
    config.maxSources = 48;
    config.samplingRate = 48000;
    config.outputChannels = 2;
    config.allocator = perid::default_allocator();
    auto* root = new AudioRootObject(new perid::audio::device(std::move(config)), true);
    root->initializeOnce();
    return root;
}

AudioRootObject::~AudioRootObject() {
    _sources.clear();
    if (_ownsDevice) {
        delete _device;
    }
}

bool AudioRootObject::loadSource(const char* path, const char* key,
                                 IConstructedAudioSourceListener* listener) {
    if (path == nullptr || key == nullptr) {
        return false;
    }
    perid::audio::source details(new perid::audio::source::details(path));
    if (!details.get()->exists()) {
        return false;
    }
    if (_device != nullptr) {
        _device->associate_source(details);
    }
    _sources.emplace_back(key, details);
    if (listener != nullptr) {
        listener->OnSourceConstructed();
    }
    return true;
}

bool AudioRootObject::removeSource(const char* key) {
    if (key == nullptr) {
        return false;
    }
    for (auto it = _sources.begin(); it != _sources.end(); ++it) {
        if (it->first == key) {
            _sources.erase(it);
            return true;
        }
    }
    return false;
}

void AudioRootObject::releaseReference() {
    if (--_references == 0) {
        if (getAudioRoot() == this) {
            setAudioRoot(nullptr);
        }
        delete this;
    }
}

void AudioRootObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("AudioRootObject");
}

AudioRootObject* getAudioRootObject() {
    return dynamic_cast<AudioRootObject*>(getAudioRoot());
}

} // namespace XelEngine
