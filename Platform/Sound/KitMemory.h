#pragma once
// The kits' memory: blocks through the application's functions when set, else the C heap, counted.
// Callers hold their kit's lock.

#include <cstdint>
#include <cstdlib>
#include <set>

namespace KitMemory {

using AllocFunction = void* (*)(void* object, std::uint32_t size);
using FreeFunction = void (*)(void* object, void* block);

struct Heap {
    AllocFunction allocate = nullptr;
    FreeFunction release = nullptr;
    void* object = nullptr;
    std::int64_t outstanding = 0;
    std::int64_t taken = 0;

    void* take(std::uint32_t size) {
        ++taken;
        ++outstanding;
        return allocate != nullptr ? allocate(object, size) : std::malloc(size);
    }
    void give(void* block) {
        if (block == nullptr) {
            return;
        }
        --outstanding;
        if (release != nullptr) {
            release(object, block);
        } else {
            std::free(block);
        }
    }
};

// Forgets a kit object, returns its block and frees it.
template <typename T> void destroy(Heap& heap, std::set<T*>& live, std::int32_t& count, T* object) {
    live.erase(object);
    heap.give(object->block);
    --count;
    delete object;
}

} // namespace KitMemory
