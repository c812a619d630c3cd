#pragma once
// The application audio: one device with the eleven application tracks, the free track functions the
// whole game uses, the cue-sheet folder per voice language and the audio exit flag.
//
// Threads: PauseAllTracks and ResumeAllTracks run on the main thread (focus changes, close box) and
// StopTrack also at shut-down; everything else runs on the Update thread. No lock is taken here: the
// sound kit serialises its own state.

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace perid::audio {
class device;
class track;
} // namespace perid::audio

namespace XelEngine {
class IAudioRoot;
namespace Component {
class ComponentBase;
class IAudioEndListener;
} // namespace Component
} // namespace XelEngine

class CMoviePlayer;

namespace SoundManager {

struct TrackRow {
    const char* name;
    std::uint64_t wavers;
    std::int32_t maxSamplingRate;
    std::int32_t kind; // 0 positional 3D, 1 flat 2D
};
inline constexpr int kTrackCount = 11;
// A row's index is the track number used everywhere.
inline constexpr std::array<TrackRow, kTrackCount> kTrackTable = {{
    {"amb3d", 8, 96000, 0},
    {"amb2d", 16, 96000, 1},
    {"bgm", 1, 96000, 1},
    {"talk", 1, 96000, 1},
    {"sys_voice", 1, 96000, 1},
    {"sys_se", 1, 96000, 1},
    {"demo", 1, 96000, 1},
    {"engine_se", 36, 96000, 0},
    {"engine_se_2d", 14, 96000, 1},
    {"engine_voice", 16, 96000, 0},
    {"engine_voice_2d", 4, 96000, 1},
}};

// The "ConstructAppAudio" argument block.
struct ConstructAppAudioArgs {
    const char* acfPath = nullptr;
    std::uint64_t serverFrequency = 0;
    std::uint64_t movieWidth = 0;
    std::uint64_t movieHeight = 0;
};

// What the application audio needs of the engine above it; the engine installs it before it builds
// the application audio.
struct EngineAudioHooks {
    // The engine's audio root over the device, not owning it; reference count 1.
    XelEngine::IAudioRoot* (*createAudioRoot)(perid::audio::device* device) = nullptr;
    // A sound component playing the cue on the named track: 3D when positional.
    XelEngine::Component::ComponentBase* (*createAudioPlay)(const char* cue, const char* trackName,
                                                            XelEngine::Component::IAudioEndListener* listener,
                                                            bool positional) = nullptr;
};
void SetEngineAudioHooks(const EngineAudioHooks& hooks);

// The application audio task: idle from its first step on; finishes on any task event.
class TAppAudio : public CTask, public CEvent {
public:
    explicit TAppAudio(IEvent* parentHub);
    ~TAppAudio() override;

    std::int32_t first() override { return Idle; }
    std::int32_t update() override { return Idle; }
    void sync() override {}
    void draw() override {}
    std::int32_t event(std::int32_t) override { return Finished; }

    // Builds the device and its tracks and the audio root over it; returns the root's slot. Update
    // thread, once.
    XelEngine::IAudioRoot** createAudioManager(const ConstructAppAudioArgs& args);
    // Releases every cue sheet whose name lacks "bgm" and loads it again from the voice's folder.
    void ReloadCueSheets(const std::vector<std::string>& names, std::int32_t voiceIndex);
    // Sets "AisacControl04" of every track's player.
    void OnSetReverbPower(float value);

    // The live application audio task, null when none.
    static TAppAudio* Current();

    perid::audio::device* device() const { return _device; }
    CMoviePlayer& moviePlayer() { return *_moviePlayer; }

private:
    XelEngine::IAudioRoot** _audioRootSlot = nullptr;
    perid::audio::device* _device = nullptr;
    std::vector<perid::audio::track**> _trackSlots;
    std::unique_ptr<CMoviePlayer> _moviePlayer;
};

// Plays the cue (at most 63 characters) on a track as an engine sound component named after it; the
// component removes itself when its sound ended and the listener, if any, agrees. Null when the
// engine makes none.
XelEngine::Component::ComponentBase*
CreateAudioPlay(const char* cue, std::int32_t trackIndex,
                XelEngine::Component::IAudioEndListener* listener = nullptr);
void SetTrackVolume(const char* trackName, float volume);
// Nothing once the audio exit flag is set or while no audio root exists.
void PauseTrack(std::int32_t index);
void ResumeTrack(std::int32_t index);
void StopTrack(std::int32_t index);
void PauseAllTracks();
void ResumeAllTracks();

// The folder of the voice (0 "Sound/acb", 1 "Sound_us/acb", 2 "Sound_asia/acb", 3 "Sound_ko/acb")
// followed by the path from its last '/'; any other voice gives the path unchanged.
std::string GetCueSheetPath(const char* path, std::int32_t voiceIndex);

// Set by the start-up code after its final stop of the tracks.
void SetAudioExitFlag();
bool IsAudioExitFlagSet();

// The engine's audio root slot, published by the engine's "ConstructAppAudio" handler.
XelEngine::IAudioRoot** GetAudioRootSlot();
void SetAudioRootSlot(XelEngine::IAudioRoot** slot);
// The application audio's movie player; null while no application audio exists.
CMoviePlayer* GetMoviePlayer();

// Tests only: clears the exit flag; publishes a movie player without the application audio.
void ResetForTesting();
void SetMoviePlayerForTesting(CMoviePlayer* player);

} // namespace SoundManager
