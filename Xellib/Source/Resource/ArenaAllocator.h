#pragma once

#include "Xellib/Source/Resource/Arena.h"

#include <cstddef>
#include <new>

namespace Xellib::Resource {

// Standard allocator over an arena's heap, so bookkeeping stays inside the arena's block.
template <typename T> class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(Arena& arena) noexcept : _arena(&arena) {}
    template <typename U> ArenaAllocator(const ArenaAllocator<U>& other) noexcept : _arena(other.arena()) {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* block = _arena->allocate(count * sizeof(T));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { _arena->deallocate(block); }

    Arena* arena() const noexcept { return _arena; }

    template <typename U> bool operator==(const ArenaAllocator<U>& other) const noexcept {
        return _arena == other.arena();
    }

private:
    Arena* _arena;
};

} // namespace Xellib::Resource
