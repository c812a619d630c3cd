#pragma once

#include <cstdint>

// The GPU memory pool of the screen-blood meshes, created once at start-up.
// Least form: the pool's size and its existence; the allocator and the screen-blood meshes that draw
// from it come with the blood effects. Update thread.
class ScreenBloodMemoryPool {
public:
    static constexpr std::uint64_t kSize = 6 * 1024 * 1024;

    // Creates the pool on the first call; later calls keep it.
    static ScreenBloodMemoryPool* create();
    // Null before create.
    static ScreenBloodMemoryPool* getInstance();

    std::uint64_t size() const { return kSize; }
};
