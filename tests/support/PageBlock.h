#pragma once
// Zeroed memory for a fixture's engine arena, taken as whole pages as the engine takes its own: an
// untouched page costs nothing, so a fixture that sets up a large arena for every case pays only for
// what the case uses.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace TestSupport {

class PageBlock {
public:
    explicit PageBlock(std::size_t bytes) : _bytes(bytes) {
        _base =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (_base == MAP_FAILED) {
            throw std::bad_alloc();
        }
    }
    ~PageBlock() { munmap(_base, _bytes); }
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;

    void* data() const { return _base; }
    std::uint32_t size32() const { return static_cast<std::uint32_t>(_bytes); }

private:
    void* _base = nullptr;
    std::size_t _bytes = 0;
};

} // namespace TestSupport
