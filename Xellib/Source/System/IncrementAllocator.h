#pragma once

#include "Xellib/Source/System/Allocator.h"

#include <cstdint>

namespace Xellib {

// Bump allocator: nothing is given back except by reset.
class IncrementAllocator : public Allocator {
public:
    IncrementAllocator();
    ~IncrementAllocator() override;
    IncrementAllocator(const IncrementAllocator&) = delete;
    IncrementAllocator& operator=(const IncrementAllocator&) = delete;

    const char* className() const override { return "IncrementAllocator"; }
    void init(void* base, std::uint64_t capacity) override;
    void* allocate(std::uint64_t size) override;
    // alignment must be a power of two.
    void* allocateAligned(std::uint64_t alignment, std::uint64_t size) override;
    void release(void* block) override {}
    void* reset() override;
    std::uint64_t capacity() const override { return _capacity; }
    std::uint64_t used() const override;
    std::uint64_t remaining() const override { return _capacity - used(); }

private:
    void* bump(std::uint64_t position, std::uint64_t size);

    // Kept in a cell of its own, allocated at construction.
    std::uint64_t* _position;
};

} // namespace Xellib
