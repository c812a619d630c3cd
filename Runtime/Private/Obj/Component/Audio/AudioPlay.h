#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/System/FixedString.h"

namespace perid::audio {
struct waver;
}

namespace XelEngine::Component {

class AudioPlay;

class IAudioEndListener {
public:
    virtual ~IAudioEndListener() = default;
    // True lets the finished component delete itself; false keeps it for another frame.
    virtual bool onAudioEnd(AudioPlay* component) = 0;
};

// The record of a playing sound.
class AudioData {
public:
    virtual ~AudioData() = default;
    virtual perid::audio::waver* soundHandle() = 0;
    virtual const perid::audio::waver* soundHandle() const = 0;
    virtual const char* trackName() const = 0;
    virtual const char* cueName() const = 0;
};

// Plays one cue on a named track under the engine's audio root and hands itself to the deferred
// deletion once the sound has ended and its end listener agrees. Deleting it stops the sound.
// Threads: built, updated and deleted on the Update thread.
class AudioPlay : public ComponentBase {
public:
    class Impl;

    AudioPlay(const char* cueName, const char* trackName);
    AudioPlay(const char* cueName, const char* trackName, IAudioEndListener* listener);
    ~AudioPlay() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "AudioPlay"; }

    // The label engine code finds the player by (a cutscene names it after its cue).
    void setEngineName(const char* name) { _engineName = name; }
    // Stops the sound now and forgets its handle (the audio root does so before its tracks go).
    void stopSound();
    AudioData& audioData() const;
    perid::audio::waver* soundHandle() const;
    const char* cueName() const;
    const char* trackName() const;
    // Told when the sound ends; none for a player made without one.
    IAudioEndListener* endListener() const;

private:
    Impl* _audio = nullptr;
    bool _engineBlock = false;
};

// The same sound on a positional track; its 3D source follows the component each update. Keeps
// AudioPlay's class names.
class Audio3dPlay : public AudioPlay {
public:
    using AudioPlay::AudioPlay;
    void update(float step) override;
};

} // namespace XelEngine::Component
