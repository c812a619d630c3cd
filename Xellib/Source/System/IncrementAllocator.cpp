#include "Xellib/Source/System/IncrementAllocator.h"

namespace Xellib {

namespace {

std::uint64_t address(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

} // namespace

IncrementAllocator::IncrementAllocator() : _position(new std::uint64_t(0)) {}

IncrementAllocator::~IncrementAllocator() {
    delete _position;
}

void IncrementAllocator::init(void* base, std::uint64_t capacity) {
    Allocator::init(base, capacity);
    *_position = address(base);
}

std::uint64_t IncrementAllocator::used() const {
    return *_position - address(_base);
}

// Compared as offsets so a huge size cannot wrap past the test.
void* IncrementAllocator::bump(std::uint64_t position, std::uint64_t size) {
    const std::uint64_t offset = position - address(_base);
    if (offset > _capacity || size > _capacity - offset) {
        return nullptr;
    }
    *_position = position + size;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(position));
}

void* IncrementAllocator::allocate(std::uint64_t size) {
    return bump(*_position, size);
}

void* IncrementAllocator::allocateAligned(std::uint64_t alignment, std::uint64_t size) {
    const std::uint64_t mask = alignment - 1;
    const std::uint64_t position = *_position;
    if (position > UINT64_MAX - mask) {
        return nullptr;
    }
    return bump((position + mask) & ~mask, size);
}

void* IncrementAllocator::reset() {
    *_position = address(_base);
    return _base;
}

} // namespace Xellib
