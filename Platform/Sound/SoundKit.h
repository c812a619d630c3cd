#pragma once
// The sound kit as the audio wrapper uses it: start and finish with a configuration, callbacks for
// errors and memory, the configuration image with its DSP bus settings, streaming reservations, a 3D
// listener and 3D sources, voice pools, players, playbacks by id, cue sheets and the server step.
// Headless: nothing is mixed; playbacks keep their state and end after their cue's length, counted
// in server steps.
//
// Threads: every call may come from any thread; the kit serialises its own state.

#include <atomic>
#include <cstdint>

namespace SoundKit {

using PlaybackId = std::int32_t;
inline constexpr PlaybackId kInvalidPlayback = -1;

// Playback status.
enum Status : std::int32_t { Stop = 0, Prep = 1, Playing = 2, PlayEnd = 3, Error = 4 };

// Which thread runs the server step: the kit's own or the application's.
enum ThreadModel : std::int32_t { MultiThread = 0, UserMultiThread = 1 };

struct FileSettings {
    std::int32_t threadModel = 0;
    std::int32_t maxBinders = 0;
    std::int32_t maxLoaders = 0;
    std::int32_t maxGroupLoaders = 0;
    std::int32_t maxStandardHandles = 0;
    std::int32_t maxInstallers = 0;
    std::int32_t maxBinds = 0;
    std::int32_t maxFiles = 0;
    std::int32_t maxPath = 0;
    std::uint32_t version = 0;
};

struct Config {
    ThreadModel threadModel = MultiThread;
    float serverFrequency = 60.0f;
    std::int32_t maxVirtualVoices = 16;
    // The configuration image registered at start-up; none when null.
    const void* acfData = nullptr;
    std::uint32_t acfSize = 0;
    std::int32_t outputChannels = 2;
    std::int32_t outputSamplingRate = 48000;
    FileSettings file;
};
// The kit's PC defaults.
Config defaultConfig();

using ErrorCallback = void (*)(const char* text, void* object);
using AllocFunction = void* (*)(void* object, std::uint32_t size);
using FreeFunction = void (*)(void* object, void* block);

void setErrorCallback(ErrorCallback callback, void* object);
// Null functions return the kit to its own heap.
void setMemoryFunctions(AllocFunction allocate, FreeFunction release, void* object);

bool initialize(const Config& config);
void finalize();
bool isInitialized();
// One server step: playbacks advance by 1 / server frequency seconds.
void executeServer();
// Returns once a playback needs server steps (playing or about to, not paused) or stop holds: a server
// thread sleeps here while nothing plays, and the first start or resume wakes it. Server thread.
void awaitServerWork(const std::atomic<bool>& stop);
// Sends a thread waiting in awaitServerWork back to its stop flag; after setting it. Any thread.
void wakeServer();

// The configuration image: its DSP bus settings by index.
void unregisterAcf();
std::int32_t getNumDspBusSettings();
// Null for an index outside the list.
const char* getDspBusSettingName(std::int32_t index);
bool attachDspBusSetting(const char* name);
void detachDspBusSetting();

// Streaming bandwidth reservations.
struct StreamReservation {
    std::int32_t identifier = 0;
    std::int32_t maxStreams = 0;
    std::uint32_t maxBps = 0;
    std::int32_t maxMovieStreams = 0;
    std::int32_t numSecurementBuffers = 0;
};
// Bits per second of one uncompressed stream.
std::uint32_t calculateBitRate(std::int32_t channels, std::int32_t samplingRate);
// The reservation id, or -1 when refused.
std::int32_t reserveStreams(const StreamReservation& reservation);
void releaseStreams(std::int32_t id);

struct Vector {
    float x = 0, y = 0, z = 0;
};

struct Listener;
Listener* createListener();
void destroyListener(Listener* listener);
void setDefaultAttenuation(float minDistance, float maxDistance);
void setListenerPosition(Listener* listener, const Vector& position);
void setListenerOrientation(Listener* listener, const Vector& front, const Vector& top);
// Applies the listener's position and orientation.
void updateListener(Listener* listener);

struct Source3d;
Source3d* createSource3d();
void destroySource3d(Source3d* source);
void setSourcePosition(Source3d* source, const Vector& position);
void setSourceOrientation(Source3d* source, const Vector& front, const Vector& top);
void updateSource(Source3d* source);

struct VoicePoolConfig {
    std::uint32_t identifier = 0;
    std::int32_t numVoices = 0;
    std::int32_t maxChannels = 0;
    std::int32_t maxSamplingRate = 0;
    bool streaming = false;
    std::int32_t rendererType = 0;
    std::int32_t decodeLatency = 0;
};
struct VoicePool;
VoicePool* createStandardVoicePool(const VoicePoolConfig& config);
void destroyVoicePool(VoicePool* pool);

struct PlayerConfig {
    std::int32_t voiceAllocationMethod = 0;
    std::int32_t maxPathStrings = 0;
    std::int32_t maxPath = 0;
    std::int32_t maxAisacs = 0;
    bool updatesTime = true;
    bool syncedTimer = false;
};
struct Player;
using PlayerCallback = void (*)(void* object, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

Player* createPlayer(const PlayerConfig& config);
void destroyPlayer(Player* player);
void setPlayerCallback(Player* player, PlayerCallback callback, void* object);
void setVoicePoolIdentifier(Player* player, std::uint32_t identifier);
void setListener(Player* player, Listener* listener);
// Each setter reports a null player through the error callback.
void setVolume(Player* player, float volume);
// Pan type 0 flat, 1 3D positioning.
void setPanType(Player* player, std::int32_t panType);
void setAisacByName(Player* player, const char* controlName, float value);
void setSource(Player* player, Source3d* source);
// Looks the cue up over all loaded cue sheets.
void setCueName(Player* player, const char* cueName);
void setStartTime(Player* player, std::int64_t milliseconds);
// Applies the player's parameters to its running sounds.
void updateAll(Player* player);
// Starts the set cue; -1 when the kit refuses (no cue, unknown cue, no free voice).
PlaybackId start(Player* player);
void stopAll(Player* player);
void pauseAll(Player* player, bool paused);
// Resumes the player's paused sounds.
void resumeAll(Player* player);

Status getStatus(PlaybackId id);
bool isPaused(PlaybackId id);
void stop(PlaybackId id);

// Loads a cue sheet from an ACB file and, when given, its AWB file; null when either cannot be read.
struct CueSheet;
CueSheet* loadCueSheet(const char* acbPath, const char* awbPath);
void releaseCueSheet(CueSheet* sheet);

} // namespace SoundKit
