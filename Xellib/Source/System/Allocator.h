/*
 * Defines the interface of memory managers together with do-nothing defaults. The base only
 * records its block: every allocation yields null and the whole capacity counts as remaining, so a
 * derived class supplies the real bookkeeping.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace Xellib {

// A memory manager over a caller's block. No locks: owners serialise access.
class Allocator {
public:
    virtual ~Allocator() = default;
    virtual const char* className() const { return "Allocator"; }
    // Keeps the pointer without taking ownership; the base destructor does not free it.
    virtual void init(void* base, std::uint64_t capacity) {
        _base = base;
        _capacity = capacity;
    }
    virtual void* allocate(std::uint64_t size) { return nullptr; }
    virtual void* allocateAligned(std::uint64_t alignment, std::uint64_t size) { return nullptr; }
    virtual void release(void* block) {}
    virtual void* reset() { return nullptr; }
    virtual std::uint64_t capacity() const { return _capacity; }
    virtual std::uint64_t used() const { return 0; }
    virtual std::uint64_t remaining() const { return _capacity; }

    void* base() const { return _base; }

protected:
    void* _base = nullptr;
    std::uint64_t _capacity = 0;
};

} // namespace Xellib
