#include "Xellib/Source/System/IncrementAllocator.h"

namespace Xellib {

namespace {

std::uint64_t address(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

} // namespace

IncrementAllocator::IncrementAllocator() : position_(new std::uint64_t(0)) {}

IncrementAllocator::~IncrementAllocator() {
    delete position_;
}

void IncrementAllocator::init(void* base, std::uint64_t capacity) {
    Allocator::init(base, capacity);
    *position_ = address(base);
}

std::uint64_t IncrementAllocator::used() const {
    return *position_ - address(base_);
}

// Compared as offsets so a huge size cannot wrap past the test.
void* IncrementAllocator::bump(std::uint64_t position, std::uint64_t size) {
    const std::uint64_t offset = position - address(base_);
    if (offset > capacity_ || size > capacity_ - offset) {
        return nullptr;
    }
    *position_ = position + size;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(position));
}

void* IncrementAllocator::allocate(std::uint64_t size) {
    return bump(*position_, size);
}

void* IncrementAllocator::allocateAligned(std::uint64_t alignment, std::uint64_t size) {
    const std::uint64_t mask = alignment - 1;
    const std::uint64_t position = *position_;
    if (position > UINT64_MAX - mask) {
        return nullptr;
    }
    return bump((position + mask) & ~mask, size);
}

void* IncrementAllocator::reset() {
    *position_ = address(base_);
    return base_;
}

} // namespace Xellib
