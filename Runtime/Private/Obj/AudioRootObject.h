#pragma once
// Least form: a root game object over an audio device (owned or shared) that keeps the loaded cue
// sheets by name and counts its references. The engine's own tracks, the 3D listener and its update
// come with the engine's audio components.

#include "Runtime/Private/Obj/GameObject.h"
#include "Xellib/Source/Audio/AudioRoot.h"
#include "Xellib/Source/Audio/AudioSource.h"

#include <string>
#include <utility>
#include <vector>

namespace XelEngine {

class AudioRootObject : public GameObject, public IAudioRoot {
public:
    // Threads: built, used and released on the Update thread.
    AudioRootObject(perid::audio::device* device, bool ownsDevice);
    // The default device: auto process, 60 Hz, 48 sources, 48000 Hz, 2 channels, no ACF, owned.
    static AudioRootObject* createWithDefaultDevice();

    perid::audio::device* getDevice() override { return _device; }
    // Loads the cue sheet; false (nothing kept) when its file does not exist.
    bool loadSource(const char* path, const char* key, IConstructedAudioSourceListener* listener);
    // Drops the first source kept under exactly that key; false when none.
    bool removeSource(const char* key);
    bool registerCueSheet(const char* path, const char* name,
                          IConstructedAudioSourceListener* listener) override {
        return loadSource(path, name, listener);
    }
    void releaseCueSheet(const char* name) override { removeSource(name); }
    void addReference() override { ++_references; }
    void releaseReference() override;

    void registerClassNames() override;
    const char* getClassName() const override { return "AudioRootObject"; }
    std::size_t sourceCount() const { return _sources.size(); }
    std::int32_t references() const { return _references; }

private:
    ~AudioRootObject() override;

    perid::audio::device* _device;
    bool _ownsDevice;
    std::vector<std::pair<std::string, perid::audio::source>> _sources;
    std::int32_t _references = 1;
};

// The published audio root as the engine's object; null when none.
AudioRootObject* getAudioRootObject();

} // namespace XelEngine
