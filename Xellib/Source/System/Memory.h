#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// One registered block; a null base marks a free record.
struct MemoryRecord {
    void* base = nullptr;
    std::uint64_t reserved = 0;
    std::uint64_t size = 0;
    std::uint32_t kind = 0;
    char sourceFile[128] = {};
    char function[32] = {};
    char marker[16] = {};
    std::int32_t line = 0;
};

enum MemoryKind : std::uint32_t {
    kMemoryHeap = 0,
    kMemoryCpu = 1,
    kMemoryGpu = 2,
};

// Registry of every large block: who took it and under which marker. Created on first use, never destroyed.
// Any thread may call it (main at start-up, Update from tasks, arena loaders); the table is guarded.
class Memory {
public:
    static constexpr std::uint32_t kCapacity = 4096;
    static constexpr int kMarkerCount = 16;

    virtual ~Memory();
    virtual const char* className() const;

    static Memory* getInstance();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // Clears the record of the block without freeing it; -1 when it is not registered.
    int removeRecord(const void* block);
    void setRecord(int index, const MemoryRecord& record);
    // Files the record in the first free slot, found and filled under one lock; -1 when the table is full.
    int addRecord(const MemoryRecord& record);
    // Copies record index out; false when the index is outside the table or there is no table.
    bool getRecord(int index, MemoryRecord& out) const;
    // Marker 15 stays current on nextMarker, marker 0 on previousMarker. Any thread.
    void nextMarker();
    void previousMarker();
    // At most 15 characters are kept.
    void setCurrentMarkerName(const char* name);
    const char* currentMarkerName() const;
    // Writes the report of all live blocks to the debugger output.
    void dumpInfo() const;
    // Frees the record table at shut-down; the registry object stays.
    void releaseTable();

    // The allocation calls below go through these: search a free record, allocate aligned, fill it.
    void* allocate(std::uint32_t kind, std::size_t alignment, std::size_t size, const char* sourceFile,
                   const char* function, std::int32_t line, const char* fullMessage);
    void release(void* block);

    // A fresh zero-filled record table with marker 0 current; blocks still listed are forgotten, not
    // freed (their owners free them). Graphics start-up begins with this.
    static void reset();

    struct Impl;

private:
    friend class Xellib::Singleton<Memory>;
    Memory();
    std::unique_ptr<Impl> _impl;
};

void* MemAlign(std::size_t alignment, std::size_t size, const char* sourceFile, const char* function,
               std::int32_t line);
void* CpuMemAlloc(std::size_t size, const char* sourceFile, const char* function, std::int32_t line);
void* CpuMemAlign(std::size_t alignment, std::size_t size, const char* sourceFile, const char* function,
                  std::int32_t line);
void* GpuMemAlign(std::size_t alignment, std::size_t size, const char* sourceFile, const char* function,
                  std::int32_t line);
void* GpuMemAlignForPostEffect(std::size_t size);
// Frees a registered block; a pointer the registry never gave out is left alone.
void MemFree(void* block);

} // namespace Xellib
