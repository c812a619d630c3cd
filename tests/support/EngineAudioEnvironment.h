#pragma once
// The engine's audio as the game meets it: a component manager, the application audio built by the
// engine root's handler over the real sound components, and one cue sheet loaded. Torn down in order.

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/SoundFileWriter.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/Task.h"

#include <cstddef>
#include <string>
#include <vector>

namespace TestSupport {

class EngineAudioEnvironment {
public:
    // Writes the cues to "GameData/Sound/acb/env.acb" (each lasting seconds) and loads them.
    explicit EngineAudioEnvironment(const std::vector<CueSpec>& cues);
    ~EngineAudioEnvironment();
    EngineAudioEnvironment(const EngineAudioEnvironment&) = delete;
    EngineAudioEnvironment& operator=(const EngineAudioEnvironment&) = delete;

    // The cue the kit plays on a track now, or "" when none.
    std::string playingOn(int track) const;
    // Every playback ever started on a track.
    std::size_t startsOn(int track) const;
    // The cues of every playback ever started on a track, in order.
    std::vector<std::string> cuesOn(int track) const;

    XelEngine::ComponentManager manager;

private:
    class Root : public Xellib::Task {};
    Root _root;
    IEvent _hub;
};

} // namespace TestSupport
