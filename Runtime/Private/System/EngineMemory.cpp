#include "Runtime/Private/System/EngineMemory.h"

#include "Runtime/Private/System/EngineAssert.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace XelEngine {

struct EngineMemory::Arena {
    std::vector<Block> blocks;
    std::uintptr_t base = 0;
    std::uint32_t size = 0;
    mutable std::recursive_mutex lock;
};

struct EngineMemory::Impl {
    Arena cpu;
    Arena gpu;
};

namespace {

// Rounds up in the arena's 32-bit size arithmetic for sizes and full width for addresses.
std::uintptr_t alignUp(std::uintptr_t value, std::uint32_t alignment) {
    return (value + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
}

} // namespace

EngineMemory::EngineMemory() : _impl(std::make_unique<Impl>()) {
    _impl->cpu.blocks.reserve(65536);
    _impl->gpu.blocks.reserve(2048);
}

EngineMemory::~EngineMemory() = default;

const char* EngineMemory::getName() const {
    return "EngineMemory";
}

void EngineMemory::setCpuArena(void* base, std::uint32_t size) {
    std::lock_guard lock(_impl->cpu.lock);
    _impl->cpu.base = reinterpret_cast<std::uintptr_t>(base);
    _impl->cpu.size = size;
}

void EngineMemory::setGpuArena(void* base, std::uint32_t size) {
    std::lock_guard lock(_impl->gpu.lock);
    _impl->gpu.base = reinterpret_cast<std::uintptr_t>(base);
    _impl->gpu.size = size;
}

void* EngineMemory::allocCpu(std::uint32_t size, std::uint32_t alignment) {
    return firstFit(_impl->cpu, size, alignment, 0);
}

void* EngineMemory::allocGpu(std::uint32_t size, std::uint32_t alignment) {
    return firstFit(_impl->gpu, size, alignment, 0);
}

void* EngineMemory::allocCpu(std::uint32_t size, std::uint32_t alignment, const void* owner) {
    return firstFit(_impl->cpu, size, alignment, reinterpret_cast<std::uintptr_t>(owner));
}

void* EngineMemory::allocGpu(std::uint32_t size, std::uint32_t alignment, const void* owner) {
    return firstFit(_impl->gpu, size, alignment, reinterpret_cast<std::uintptr_t>(owner));
}

void* EngineMemory::firstFit(Arena& arena, std::uint32_t size, std::uint32_t alignment,
                             std::uintptr_t owner) {
    if (size == 0) {
        return nullptr;
    }
    std::lock_guard lock(arena.lock);
    if (alignment == 0) {
        alignment = 1;
    }
    // A size that wraps when rounded cannot fit in a 32-bit arena.
    const std::uint64_t rounded =
        (static_cast<std::uint64_t>(size) + alignment - 1) & ~std::uint64_t{alignment - 1};
    const std::uintptr_t end = arena.base + arena.size;
    std::uintptr_t candidate = alignUp(arena.base, alignment);
    auto it = arena.blocks.begin();
    for (; it != arena.blocks.end(); ++it) {
        if (it->start >= candidate && it->start - candidate >= rounded) {
            break;
        }
        candidate = std::max(candidate, alignUp(it->end, alignment));
    }
    if (it == arena.blocks.end() && (candidate > end || end - candidate < rounded)) {
        assertReport("false", "Runtime\\Private\\System\\EngineMemory", 180);
        return nullptr;
    }
    arena.blocks.insert(it, Block{candidate, candidate + static_cast<std::uintptr_t>(rounded), owner});
    return reinterpret_cast<void*>(candidate);
}

void EngineMemory::free(const void* address) {
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    for (Arena* arena : {&_impl->cpu, &_impl->gpu}) {
        std::lock_guard lock(arena->lock);
        auto it = std::find_if(arena->blocks.begin(), arena->blocks.end(),
                               [target](const Block& block) { return block.start == target; });
        if (it != arena->blocks.end()) {
            arena->blocks.erase(it);
        }
    }
}

void EngineMemory::freeOwner(const void* owner) {
    const auto tag = reinterpret_cast<std::uintptr_t>(owner);
    for (Arena* arena : {&_impl->cpu, &_impl->gpu}) {
        std::lock_guard lock(arena->lock);
        std::erase_if(arena->blocks, [tag](const Block& block) { return block.owner == tag; });
    }
}

std::size_t EngineMemory::cpuBlockCount() const {
    std::lock_guard lock(_impl->cpu.lock);
    return _impl->cpu.blocks.size();
}

std::size_t EngineMemory::gpuBlockCount() const {
    std::lock_guard lock(_impl->gpu.lock);
    return _impl->gpu.blocks.size();
}

bool EngineMemory::findBlock(const void* address, Block& out) const {
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    for (const Arena* arena : {&_impl->cpu, &_impl->gpu}) {
        std::lock_guard lock(arena->lock);
        for (const Block& block : arena->blocks) {
            if (block.start == target) {
                out = block;
                return true;
            }
        }
    }
    return false;
}

} // namespace XelEngine
