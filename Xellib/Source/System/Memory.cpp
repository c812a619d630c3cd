#include "Xellib/Source/System/Memory.h"

#include "Platform/Windows/Kernel.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/NumberFormat.h"
#include "Xellib/Source/System/TlsfHeap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Xellib {

namespace {

constexpr std::size_t kTableGranule = 16 * 1024;
constexpr std::size_t kCpuAlignment = 16 * 1024;

struct Marker {
    Marker* next = nullptr;
    Marker* previous = nullptr;
    char name[16] = {};
};

// Rounds up to a multiple of step; false when the result does not fit.
bool roundUp(std::size_t size, std::size_t step, std::size_t& out) {
    const std::size_t rest = size % step;
    if (rest == 0) {
        out = size;
        return true;
    }
    if (size > std::numeric_limits<std::size_t>::max() - (step - rest)) {
        return false;
    }
    out = size + (step - rest);
    return true;
}

void copyCut(char* destination, std::size_t capacity, const char* source) {
    std::memset(destination, 0, capacity);
    if (source != nullptr) {
        std::strncpy(destination, source, capacity - 1);
    }
}

void* alignedAllocate(std::size_t alignment, std::size_t size) {
    // The system wants at least pointer alignment; a larger one still meets the caller's.
    const std::size_t used = std::max(alignment, sizeof(void*));
#ifdef _WIN32
    return _aligned_malloc(size, used);
#else
    void* block = nullptr;
    if (posix_memalign(&block, used, size) != 0) {
        return nullptr;
    }
    return block;
#endif
}

void alignedFree(void* block) {
#ifdef _WIN32
    _aligned_free(block);
#else
    std::free(block);
#endif
}

// A CPU or GPU block of a megabyte or more (the arenas, up to a gigabyte) takes whole pages from the
// system, as the platform reserves them: a page costs nothing until touched, and a checked build does
// not mark every byte of such a block on each take and give-back. Smaller blocks stay on the heap,
// where a page each would be mostly waste.
constexpr std::size_t kPagedBlockMin = std::size_t{1} << 20;

bool takesPages(std::uint32_t kind, std::size_t size) {
    return kind != kMemoryHeap && size >= kPagedBlockMin;
}

std::size_t pageSize() {
#ifdef _WIN32
    static const std::size_t page = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
#else
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    return page;
}

std::size_t mappedLength(std::size_t size) {
    std::size_t length = 0;
    return roundUp(size, pageSize(), length) ? length : 0;
}

void* reservePages(std::size_t asked, std::size_t size) {
    const std::size_t length = mappedLength(size);
    // A mapping is page-aligned already; a caller of the registry may ask for less, or for none.
    const std::size_t alignment = std::max(asked, pageSize());
    if (length == 0 || (alignment & (alignment - 1)) != 0 || length > SIZE_MAX - alignment) {
        return nullptr;
    }
#ifdef _WIN32
    // A reservation starts on the allocation granularity (64 KiB) and is given back whole: reserve
    // enough to find an aligned start, give it back and take the aligned block there. Another thread
    // may take that range in between; then try again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        void* raw = VirtualAlloc(nullptr, length + alignment, MEM_RESERVE, PAGE_NOACCESS);
        if (raw == nullptr) {
            return nullptr;
        }
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
        VirtualFree(raw, 0, MEM_RELEASE);
        void* block =
            VirtualAlloc(reinterpret_cast<void*>(aligned), length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (block != nullptr) {
            return block;
        }
    }
    return nullptr;
#else
    // Over-reserve by the alignment, then hand back the head and tail around the aligned block.
    void* raw = mmap(nullptr, length + alignment, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    const std::uintptr_t end = start + length + alignment;
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    if (end > aligned + length) {
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    }
    return reinterpret_cast<void*>(aligned);
#endif
}

void freeBlock(const MemoryRecord& record) {
    if (takesPages(record.kind, record.size)) {
        // A heap laid over the block may have poisoned its free parts: the next mapping at these
        // addresses starts clean.
        Xellib::TlsfHeap::unpoison(record.base, mappedLength(record.size));
#ifdef _WIN32
        VirtualFree(record.base, 0, MEM_RELEASE);
#else
        munmap(record.base, mappedLength(record.size));
#endif
    } else {
        alignedFree(record.base);
    }
}

std::string hex8(std::uint64_t value) {
    std::ostringstream out;
    out << parseFormatSpec("0x08") << value;
    return out.str();
}

} // namespace

struct Memory::Impl {
    MemoryRecord* table = nullptr;
    std::uint32_t capacity = kCapacity;
    std::uint64_t counters[2] = {0, 0};
    std::size_t tableBytes = 0;
    Marker markers[kMarkerCount];
    Marker* current = nullptr;
    mutable std::mutex mutex;

    void createTable() {
        std::size_t bytes = 0;
        roundUp(std::size_t{capacity} * sizeof(MemoryRecord), kTableGranule, bytes);
        tableBytes = bytes;
        table = static_cast<MemoryRecord*>(std::calloc(1, tableBytes));
    }

    void linkMarkers() {
        for (int i = 0; i < kMarkerCount; ++i) {
            Marker& marker = markers[i];
            marker.previous = i > 0 ? &markers[i - 1] : nullptr;
            marker.next = i + 1 < kMarkerCount ? &markers[i + 1] : nullptr;
            std::memset(marker.name, 0, sizeof marker.name);
            if (i == 0) {
                std::strcpy(marker.name, "Default");
            } else {
                std::snprintf(marker.name, sizeof marker.name, "%d", i);
            }
        }
        current = &markers[0];
    }

    int findFree() const {
        if (table == nullptr) {
            return -1;
        }
        for (std::uint32_t i = 0; i < capacity; ++i) {
            if (table[i].base == nullptr) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    int find(const void* block) const {
        if (table == nullptr || block == nullptr) {
            return -1;
        }
        for (std::uint32_t i = 0; i < capacity; ++i) {
            if (table[i].base == block) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Search, allocate and fill under one lock so two threads never take the same record.
    void* allocate(std::uint32_t kind, std::size_t alignment, std::size_t size, const char* sourceFile,
                   const char* function, std::int32_t line, const char* fullMessage) {
        std::lock_guard<std::mutex> lock(mutex);
        const int index = findFree();
        if (index < 0) {
            if (fullMessage != nullptr) {
                DebugPrintf("%s", fullMessage);
            }
            return nullptr;
        }
        MemoryRecord record;
        record.base =
            takesPages(kind, size) ? reservePages(alignment, size) : alignedAllocate(alignment, size);
        record.size = size;
        record.kind = kind;
        copyCut(record.sourceFile, sizeof record.sourceFile, sourceFile);
        copyCut(record.function, sizeof record.function, function);
        copyCut(record.marker, sizeof record.marker, current->name);
        record.line = line;
        table[index] = record;
        return record.base;
    }

    static void clear(MemoryRecord& record) {
        record.base = nullptr;
        record.reserved = 0;
        record.size = 0;
        record.kind = 0;
    }
};

Memory::Memory() : _impl(std::make_unique<Impl>()) {
    _impl->createTable();
    _impl->linkMarkers();
}

Memory::~Memory() {
    std::free(_impl->table);
}

const char* Memory::className() const {
    return "Memory";
}

Memory* Memory::getInstance() {
    return &Singleton<Memory>::instance();
}

namespace {
// Created at start-up, before the singletons that allocate through it, so a test reset (newest first)
// destroys it after them:
// they free their blocks through it while they are destroyed.
[[maybe_unused]] const Memory* g_createdFirst = Memory::getInstance();
} // namespace

int Memory::removeRecord(const void* block) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    const int index = _impl->find(block);
    if (index >= 0) {
        Impl::clear(_impl->table[index]);
    }
    return index;
}

void Memory::setRecord(int index, const MemoryRecord& record) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    if (index < 0 || _impl->table == nullptr || static_cast<std::uint32_t>(index) >= _impl->capacity) {
        return;
    }
    _impl->table[index] = record;
}

int Memory::addRecord(const MemoryRecord& record) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    const int index = _impl->findFree();
    if (index >= 0) {
        _impl->table[index] = record;
    }
    return index;
}

bool Memory::getRecord(int index, MemoryRecord& out) const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    if (index < 0 || _impl->table == nullptr || static_cast<std::uint32_t>(index) >= _impl->capacity) {
        return false;
    }
    out = _impl->table[index];
    return true;
}

void Memory::nextMarker() {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    if (_impl->current->next != nullptr) {
        _impl->current = _impl->current->next;
    }
}

void Memory::previousMarker() {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    if (_impl->current->previous != nullptr) {
        _impl->current = _impl->current->previous;
    }
}

void Memory::setCurrentMarkerName(const char* name) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    std::snprintf(_impl->current->name, sizeof _impl->current->name, "%s", name != nullptr ? name : "");
}

const char* Memory::currentMarkerName() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->current->name;
}

void Memory::dumpInfo() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    const MemoryRecord* table = _impl->table;
    if (table == nullptr) {
        return;
    }
    std::uint64_t totals[3] = {0, 0, 0};
    std::uint32_t counts[3] = {0, 0, 0};
    const char* headings[3] = {" [Heap]\n", " [Cpu]\n", " [Gpu]\n"};
    const char* endings[3] = {"", "\n", "\n"};

    OutputDebugStringA("[MemoryInfo]\n");
    for (std::uint32_t kind = 0; kind < 3; ++kind) {
        OutputDebugStringA(headings[kind]);
        for (std::uint32_t i = 0; i < _impl->capacity; ++i) {
            const MemoryRecord& record = table[i];
            if (record.base == nullptr || record.kind != kind) {
                continue;
            }
            totals[kind] += record.size;
            ++counts[kind];
            std::ostringstream text;
            text << "  " << record.sourceFile << "(" << record.line << "): [func:" << record.function
                 << "()][" << i << "][adr:0x" << hex8(reinterpret_cast<std::uintptr_t>(record.base))
                 << "][size:0x" << hex8(record.size) << "][Marker:" << record.marker << "]" << endings[kind];
            OutputDebugStringA(text.str().c_str());
        }
    }
    OutputDebugStringA(" [Total]\n");
    const char* labels[3] = {"  [Heap Size:0x", "  [Cpu Size:0x", "  [Gpu Size:0x"};
    for (int kind = 0; kind < 3; ++kind) {
        std::ostringstream text;
        text << labels[kind] << hex8(totals[kind]) << "Cnt:" << counts[kind] << "]";
        OutputDebugStringA(text.str().c_str());
    }
}

void Memory::releaseTable() {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    std::free(_impl->table);
    _impl->table = nullptr;
}

void Memory::reset() {
    Memory* memory = getInstance();
    std::lock_guard<std::mutex> lock(memory->_impl->mutex);
    Impl& impl = *memory->_impl;
    std::free(impl.table);
    impl.createTable();
    impl.current = &impl.markers[0];
}

void* Memory::allocate(std::uint32_t kind, std::size_t alignment, std::size_t size, const char* sourceFile,
                       const char* function, std::int32_t line, const char* fullMessage) {
    return _impl->allocate(kind, alignment, size, sourceFile, function, line, fullMessage);
}

void Memory::release(void* block) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    const int index = _impl->find(block);
    if (index < 0) {
        return;
    }
    freeBlock(_impl->table[index]);
    Impl::clear(_impl->table[index]);
}

namespace {

// The large-block calls round to at least 16 KiB and refuse empty requests (the GPU one excepted).
void* pageAllocate(std::uint32_t kind, std::size_t alignment, std::size_t size, const char* sourceFile,
                   const char* function, std::int32_t line, bool allowEmpty, const char* fullMessage) {
    if (size == 0 && !allowEmpty) {
        return nullptr;
    }
    const std::size_t used = alignment <= kCpuAlignment ? kCpuAlignment : alignment;
    std::size_t rounded = 0;
    if (!roundUp(size, used, rounded)) {
        return nullptr;
    }
    return Memory::getInstance()->allocate(kind, used, rounded, sourceFile, function, line, fullMessage);
}

} // namespace

void* MemAlign(std::size_t alignment, std::size_t size, const char* sourceFile, const char* function,
               std::int32_t line) {
    return Memory::getInstance()->allocate(kMemoryHeap, alignment, size, sourceFile, function, line,
                                           "\nMemAlign there is no Handle\n");
}

void* CpuMemAlloc(std::size_t size, const char* sourceFile, const char* function, std::int32_t line) {
    return pageAllocate(kMemoryCpu, kCpuAlignment, size, sourceFile, function, line, false,
                        "\nCpuMemAlloc there is no Handle\n");
}

void* CpuMemAlign(std::size_t alignment, std::size_t size, const char* sourceFile, const char* function,
                  std::int32_t line) {
    return pageAllocate(kMemoryCpu, alignment, size, sourceFile, function, line, false, nullptr);
}

void* GpuMemAlign(std::size_t alignment, std::size_t size, const char* sourceFile, const char* function,
                  std::int32_t line) {
    return pageAllocate(kMemoryGpu, alignment, size, sourceFile, function, line, true, nullptr);
}

void* GpuMemAlignForPostEffect(std::size_t size) {
    return pageAllocate(kMemoryGpu, kCpuAlignment, size, "Yebis", "Yebis::initialize", 1022, false, nullptr);
}

void MemFree(void* block) {
    Memory::getInstance()->release(block);
}

} // namespace Xellib
