#pragma once
// What tests read and drive in the sound and movie kits.
//
// File formats of the stand-ins (written by SampleGame/Writers/SoundFileWriter):
// - configuration image: the text "SOUNDKIT-ACF 1" on the first line, then one "bus <name>" line per
//   DSP bus setting;
// - cue sheet: any ACB file, with a sidecar beside it named like the ACB plus ".cues": one
//   "<cue name> <length in seconds>" line per cue;
// - movie: "MOVIEKIT" then little-endian u32 width, u32 height, u32 frame count, f32 frames a second.

#include "Platform/Sound/MovieKit.h"
#include "Platform/Sound/SoundKit.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace SoundKit::Testing {

struct PlaybackInfo {
    std::string cue;
    Status status = Stop;
    bool paused = false;
    float volume = 0;
    std::int32_t panType = 0;
    std::map<std::string, float> aisacs;
    Vector position;
    std::int64_t startTime = 0;
    const Player* player = nullptr;
};
struct PlayerInfo {
    float volume = 0;
    std::int32_t panType = 0;
    std::map<std::string, float> aisacs;
    std::uint32_t voicePool = 0;
    bool hasListener = false;
    std::int32_t updates = 0;
    PlayerConfig config;
};
struct KitInfo {
    bool initialized = false;
    Config config;
    bool acfRegistered = false;
    std::vector<std::string> dspBuses;
    std::string attachedBus;
    float attenuationMin = -1, attenuationMax = -1;
    std::vector<StreamReservation> reservations;
    std::int64_t serverSteps = 0;
    // Live kit objects; all zero after a clean finish.
    std::int32_t listeners = 0, sources = 0, pools = 0, players = 0, cueSheets = 0;
    // Blocks handed out through the application's memory functions and not yet returned.
    std::int64_t outstandingBlocks = 0;
    std::int64_t blocksTaken = 0;
    std::vector<std::string> errors;
};

void reset();
KitInfo kit();
// Null id or unknown: a default record with status Stop.
PlaybackInfo playback(PlaybackId id);
PlayerInfo player(const Player* player);
std::vector<PlaybackId> playbacksOf(const Player* player);
// Every playback started from the id on (ids count up from 0 and stay known), in start order.
std::vector<PlaybackInfo> playbacksFrom(PlaybackId first);
Vector sourcePosition(const Source3d* source);
// A 3D listener's or source's position and orientation as set, and each state an update applied.
struct Placement {
    Vector position;
    Vector front;
    Vector top;
    std::vector<Placement> applied;
};
Placement listenerPlacement(const Listener* listener);
Placement sourcePlacement(const Source3d* source);
VoicePoolConfig voicePool(const VoicePool* pool);
// Paths of a loaded cue sheet; awb is empty when it loaded without one.
std::string cueSheetAcb(const CueSheet* sheet);
std::string cueSheetAwb(const CueSheet* sheet);
// Advances every playback as that many server steps would, without running the server.
void advance(double seconds);

} // namespace SoundKit::Testing

namespace MovieKit::Testing {

struct KitInfo {
    bool initialized = false;
    std::int32_t maxDecoders = 0;
    std::uint32_t version = 0;
    bool followUpDone = false;
    std::int32_t players = 0;
    std::int64_t outstandingBlocks = 0;
    std::int64_t executeCalls = 0;
};

void reset();
KitInfo kit();
float volume(const Player* player);
bool paused(const Player* player);
std::string file(const Player* player);
// The frame number that is shown now, -1 before the first.
std::int32_t frameShown(const Player* player);
// The 32-bit pixel the stand-in decodes for a frame at (x, y).
std::uint32_t pixelOf(std::int32_t frame, std::int32_t x, std::int32_t y);

} // namespace MovieKit::Testing
