#pragma once
// Least form: a component that plays one cue on a named track under the engine's audio root, keeps
// the sound's handle, and hands itself to the deferred deletion once the sound ended (not paused) and
// its end listener agrees; deleting it stops the cue; the 3D form moves its source with it. The
// engine's own audio components (generators, listener following) come with the engine.

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/System/FixedString.h"

#include <memory>

namespace perid::audio {
struct waver;
}

namespace XelEngine::Component {

class AudioPlay;

class IAudioEndListener {
public:
    virtual ~IAudioEndListener() = default;
    // True lets the finished component delete itself.
    virtual bool onAudioEnd(AudioPlay* component) = 0;
};

// Update thread.
class AudioPlay : public ComponentBase {
public:
    struct Impl {
        perid::audio::waver* sound = nullptr;
        tsd::fixed_string<64> cueName;
        tsd::fixed_string<64> trackName;
        AudioPlay* owner = nullptr;
        IAudioEndListener* listener = nullptr;
        ~Impl();
    };

    AudioPlay(const char* cueName, const char* trackName, IAudioEndListener* listener = nullptr);
    ~AudioPlay() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "AudioPlay"; }

    perid::audio::waver* soundHandle() const { return _audio->sound; }
    const char* cueName() const { return _audio->cueName.c_str(); }
    const char* trackName() const { return _audio->trackName.c_str(); }

private:
    std::unique_ptr<Impl> _audio;
};

// The same sound on a positional track; its 3D source follows the component each update.
class Audio3dPlay : public AudioPlay {
public:
    using AudioPlay::AudioPlay;
    void update(float step) override;
};

} // namespace XelEngine::Component
