#pragma once

#include <string>

namespace XelEngine {

// What a sound source is loaded from.
struct AudioSourceDescription {
    std::string fileName;
};

// Told by the engine's audio root when a cue sheet it loads on its own thread has become a sound source.
class IConstructedAudioSourceListener {
public:
    virtual ~IConstructedAudioSourceListener() = default;
    // True hands the listener to the loader, which deletes it after the notification.
    virtual bool isAutoDelete() const = 0;
    // May come from the loader's thread.
    virtual void onSourceConstructed(const AudioSourceDescription& description) = 0;
};

} // namespace XelEngine
