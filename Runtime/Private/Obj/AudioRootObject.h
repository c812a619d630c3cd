#pragma once

#include "Runtime/Private/Obj/GameObject.h"
#include "Xellib/Source/Audio/AudioRoot.h"
#include "Xellib/Source/Audio/AudioSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace perid::audio {
class track;
}

namespace XelEngine {

// The root of every sound component: owns or shares the audio device, keeps its tracks and the loaded
// sound sources, and places the device's 3D listener on a component each update.
// Threads: built, used and released on the Update thread; each source loader runs on a thread of its
// own that touches only its details, description and listener and the device's associate_source, and
// is joined before the root goes.
class AudioRootObject : public GameObject, public IAudioRoot {
public:
    // A device of its own: auto process, 60 Hz, 48 sources, 2 channels, 48000 Hz, no configuration.
    AudioRootObject();
    // A given device, not owned.
    explicit AudioRootObject(perid::audio::device* device);
    // An own-device root, set up once.
    static AudioRootObject* createWithDefaultDevice();

    perid::audio::device* getDevice() override { return _device; }
    // Ownership passes to the root; the track is registered with the device.
    perid::audio::track* addTrack(perid::audio::track* track);
    perid::audio::track* createTrack3d(const std::string& name, std::uint64_t wavers);
    perid::audio::track* createTrack2d(const std::string& name, std::uint64_t wavers);

    // Loads the source on a loader thread; false (no thread, nothing listed) when its file does not
    // exist. The listener hears once the source's data is there.
    bool loadSource(const AudioSourceDescription& description, const std::string& key,
                    IConstructedAudioSourceListener* listener);
    // Loaders, of every root, whose source's data is there but whose listener is not told yet. Any thread.
    static std::size_t loadsAtWork();
    // Drops the first source whose key has the same length and bytes; false when none.
    bool removeSource(const std::string& key);
    void forEachSource(const std::function<void(std::string)>& function) const;

    void setListener(Component::ComponentBase* component);
    // The listener component while it lives.
    Component::ComponentBase* getListener() const { return getWeakComponent(_listener); }
    void setListenerTarget(Component::ComponentBase* target);
    void setFollowFactors(float position, float direction);

    bool registerCueSheet(const char* path, const char* name,
                          IConstructedAudioSourceListener* listener) override;
    void releaseCueSheet(const char* name) override;
    void addReference() override { ++_references; }
    // The last reference destroys the root.
    void releaseReference() override { release(); }
    // The last reference stops the sound and lets the tracks, sources and an owned device go at once;
    // the game object is deleted in the next sync phase (at once without a running manager).
    void release();

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "AudioRootObject"; }

    std::size_t sourceCount() const { return _sources.size(); }
    std::int32_t references() const { return _references; }
    const std::vector<std::unique_ptr<perid::audio::track>>& tracks() const { return _tracks; }

private:
    struct SourceEntry {
        std::string key;
        perid::audio::source details;
    };
    struct Loader;

    ~AudioRootObject() override;
    // Loaders joined, sounds stopped, tracks and sources dropped, an owned device deleted; once.
    void releaseAudio();
    void reapLoaders(bool all, const std::string* key);

    WeakComponentRef _listener;
    WeakComponentRef _listenerTarget;
    float _positionFactor = 0.0f;
    float _directionFactor = 0.0f;
    perid::audio::device* _device;
    std::uint8_t _ownsDevice;
    std::vector<std::unique_ptr<perid::audio::track>> _tracks;
    std::vector<SourceEntry> _sources;
    std::vector<std::unique_ptr<Loader>> _loaders;
    std::int32_t _references = 1;
};

// The published audio root as the engine's object; null when none.
AudioRootObject* getAudioRootObject();

} // namespace XelEngine
