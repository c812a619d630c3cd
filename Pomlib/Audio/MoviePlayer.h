#pragma once
// The movie player embedded in the application audio: plays a movie from the pool into one dynamic
// texture drawn over the whole screen.
//
// Threads: Play, Update and Draw run on the main thread from draw passes; IsPlaying and Stop are asked
// from the Update thread. The flags are plain bytes read across threads (relaxed atomics here); the
// current entry changes, and its frame buffer is copied and freed, only under the entry lock.

#include "Xellib/Source/Graphic/ProceduralTexture.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace perid::movie {
class player_pool;
struct player;
} // namespace perid::movie

class CMoviePlayer {
public:
    // What the player needs of the game above it; the game installs it at start-up.
    struct GameHooks {
        // The "SndVolDemo" and "SndVolMaster" variables; false while the game's variables do not exist.
        bool (*volumeScales)(float& demo, float& master) = nullptr;
        // The sound volume of a movie by its name (the boot logo is "LicenseLogo"); throws for a movie
        // the game has no volume for.
        float (*movieSoundVolume)(const char* movieName) = nullptr;
        // Draws the texture over the four clip-space corners (top left, top right, bottom left, bottom
        // right); without it no frame is shown. Drawing thread.
        void (*drawScreenQuad)(const Xellib::Texture* texture, const float corners[4][3]) = nullptr;
    };
    static void SetGameHooks(const GameHooks& hooks);

    CMoviePlayer();
    ~CMoviePlayer();
    CMoviePlayer(const CMoviePlayer&) = delete;
    CMoviePlayer& operator=(const CMoviePlayer&) = delete;

    void CreateTexture(std::uint32_t width, std::uint32_t height);
    // Two kit players, default allocator.
    void CreatePool();
    // Stops playback for good: not ready, pool released, stopped.
    void Shutdown();
    // Clears the state the application audio starts from.
    void Clear();

    void Play(const char* path, float volume);
    void PlayLogoMovie();
    void RestoreVSync();
    void Update();
    void Draw();
    bool IsPlaying();
    // Stops the current entry's kit player and marks the movie stopped.
    void Stop();

    bool IsReady() const { return _ready.load(std::memory_order_relaxed); }
    bool IsStopped() const { return _stopped.load(std::memory_order_relaxed); }
    perid::movie::player* CurrentEntry() const { return _current.load(std::memory_order_acquire); }
    perid::movie::player_pool* Pool() const { return _pool.get(); }
    Xellib::ProceduralTexture& Texture() { return _texture; }

private:
    // Drawing thread.
    void clearTexture();

    std::mutex _entryMutex;
    std::atomic<bool> _ready{false};
    std::atomic<bool> _stopped{false};
    // Play may run on the Update thread: the texture is cleared by the drawing thread's next Update.
    std::atomic<bool> _clearPending{false};
    std::unique_ptr<perid::movie::player_pool> _pool;
    std::atomic<perid::movie::player*> _current{nullptr};
    Xellib::ProceduralTexture _texture;
};
