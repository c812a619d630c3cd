#pragma once

namespace XelEngine {

// Told by the engine's audio root when a cue sheet it loads on its own thread has become a sound source.
class IConstructedAudioSourceListener {
public:
    virtual ~IConstructedAudioSourceListener() = default;
    virtual bool IsQuery() const = 0;
    virtual void OnSourceConstructed() = 0;
};

} // namespace XelEngine
