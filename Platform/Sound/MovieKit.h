#pragma once
// The movie kit as the movie pool uses it: memory functions, library start and finish, players that
// open a movie file, start, stop, pause and report their status, the two per-frame steps, the due
// frame and its conversion into 32-bit pixels, and a volume per player. Headless: a movie's frames
// are a pattern computed from the frame number; time advances by 1/60 s per per-frame step.
//
// Threads: every call may come from any thread; the kit serialises its own state.

#include <cstdint>

namespace MovieKit {

enum Status : std::int32_t {
    Stop = 0,
    DecodeHeader = 1,
    WaitPrepare = 2,
    Prepare = 3,
    Ready = 4,
    Playing = 5,
    PlayEnd = 6,
    Error = 7,
};

using AllocFunction = void* (*)(void* object, std::uint32_t size);
using FreeFunction = void (*)(void* object, void* block);
void setMemoryFunctions(AllocFunction allocate, FreeFunction release, void* object);

struct LibraryConfig {
    std::int32_t maxDecoderHandles = 0;
    std::int32_t threadModel = 0;
    std::uint32_t version = 0;
};
bool initialize(const LibraryConfig& config);
// The library's follow-up set-up, after initialize.
void setupFollowUp();
void finalize();

struct Player;
Player* createPlayer();
void destroyPlayer(Player* player);
void setFile(Player* player, const char* path);
void start(Player* player);
void stop(Player* player);
void pause(Player* player, bool paused);
bool isPaused(const Player* player);
Status getStatus(const Player* player);
void setVolume(Player* player, float volume);

// The two per-frame steps over all players: decode, then advance the clock.
void executeMain();
void syncMasterTimer();

struct FrameInfo {
    std::int32_t frameNumber = -1;
    double time = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// True when a decoded frame is due now and not yet released.
bool getFrameOnTime(Player* player, FrameInfo* frame);
// Writes the frame as 32-bit ARGB rows at the pitch, never past bufferSize bytes.
void copyFrameToArgb32(Player* player, const FrameInfo& frame, void* destination, std::uint32_t pitch,
                       std::uint32_t bufferSize);
void releaseFrame(Player* player, const FrameInfo& frame);

} // namespace MovieKit
