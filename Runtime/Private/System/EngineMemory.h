#pragma once

#include <cstdint>
#include <memory>

namespace XelEngine {

// Two first-fit arenas (CPU and GPU-side data) over address ranges the engine root task owns. Only
// the block lists are edited: the arena memory itself is never touched, free space is the gaps
// between blocks. Each block carries an owner tag so everything a component owned can be freed at
// once. Threads: any; each arena has its own recursive lock and the two are never held together.
class EngineMemory {
public:
    struct Block {
        std::uintptr_t start;
        std::uintptr_t end; // exclusive
        std::uintptr_t owner;
    };

    EngineMemory();
    EngineMemory(const EngineMemory&) = delete;
    EngineMemory& operator=(const EngineMemory&) = delete;
    virtual ~EngineMemory();

    virtual const char* getName() const;
    virtual void setCpuArena(void* base, std::uint32_t size);
    virtual void setGpuArena(void* base, std::uint32_t size);
    // Alignment is a power of two. Size 0 gives null; a full arena reports and gives null.
    virtual void* allocCpu(std::uint32_t size, std::uint32_t alignment);
    virtual void* allocGpu(std::uint32_t size, std::uint32_t alignment);
    virtual void* allocCpu(std::uint32_t size, std::uint32_t alignment, const void* owner);
    virtual void* allocGpu(std::uint32_t size, std::uint32_t alignment, const void* owner);

    // Frees the block starting at address in either arena; other addresses change nothing.
    void free(const void* address);
    void freeOwner(const void* owner);

    // Copies of the block lists, in address order (tests and tools).
    std::size_t cpuBlockCount() const;
    std::size_t gpuBlockCount() const;
    bool findBlock(const void* address, Block& out) const;

private:
    struct Arena;
    struct Impl;
    static void* firstFit(Arena& arena, std::uint32_t size, std::uint32_t alignment, std::uintptr_t owner);

    std::unique_ptr<Impl> _impl;
};

} // namespace XelEngine
