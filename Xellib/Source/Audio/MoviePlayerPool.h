#pragma once
// The movie kit set up once with a fixed number of kit movie players, each wrapped in a
// reference-counted entry that holds the entry's frame buffer.
//
// Threads: the draw pass (main thread) acquires, updates and releases entries; the update pass reads a
// kit player's status. Entry counts change atomically.

#include <atomic>
#include <cstdint>
#include <vector>

namespace MovieKit {
struct Player;
}

namespace perid {

class allocator_t;

namespace movie {

class player_pool;

struct player {
    MovieKit::Player* handle = nullptr;
    player* links[2] = {nullptr, nullptr};
    char text[256] = {};
    std::atomic<std::int32_t> references{0};
    std::int32_t lastFrame = 0;
    double lastFrameTime = 0;
    std::uint8_t* destination = nullptr;
    std::uint32_t destinationSize = 0;
    std::uint32_t destinationPitch = 0;
    allocator_t* allocator = nullptr;
    std::uint8_t* frameBuffer = nullptr;
    // The frame buffer's own size, so a larger destination never reads past it.
    std::uint32_t frameBufferSize = 0;

    // Copies a due frame into the frame buffer, then the frame buffer into the destination.
    static void update(player* entry);
    // Drops one reference; the last frees the frame buffer (the kit player stays in the pool).
    static void release(player* entry);
    // Releases the entry a slot holds and clears the slot.
    static void reset(player*& slot);
};

class player_pool {
public:
    player_pool(std::int32_t playerCount, allocator_t* allocator);
    ~player_pool();
    player_pool(const player_pool&) = delete;
    player_pool& operator=(const player_pool&) = delete;

    // The first free entry, started on the file; null when every entry is in use.
    player* acquire(const char* path);
    const std::vector<player*>& entries() const { return _entries; }

private:
    std::vector<player*> _entries;
    std::int32_t _playerCount;
    allocator_t* _allocator;
    std::int32_t _flag = 1;
};

} // namespace movie
} // namespace perid
