#pragma once
// The engine's audio root as the framework sees it: the device it plays on and the cue sheets it
// keeps by name. The engine implements it; the framework reaches it only through this interface.

#include "Xellib/Source/Audio/ConstructedAudioSourceListener.h"

namespace perid::audio {
class device;
}

namespace XelEngine {

class IAudioRoot {
public:
    virtual perid::audio::device* getDevice() = 0;
    // Loads the cue sheet at path and keeps it under name; false when the file does not exist. The
    // listener hears of the source once it exists.
    virtual bool registerCueSheet(const char* path, const char* name,
                                  IConstructedAudioSourceListener* listener) = 0;
    virtual void releaseCueSheet(const char* name) = 0;
    virtual void addReference() = 0;
    // The last reference destroys the root.
    virtual void releaseReference() = 0;

protected:
    ~IAudioRoot() = default;
};

// The engine's published audio root; null until the application audio exists. Any thread reads it;
// the engine root task publishes it on the Update thread.
IAudioRoot* getAudioRoot();
void setAudioRoot(IAudioRoot* root);

} // namespace XelEngine
