/*
 * Provides ready-made resource policies, pairs of create and destroy functions for the loader,
 * with helpers to observe and steer the loader thread from a test. Calls records what these
 * functions did, Gate can hold up a create, and eventually waits for a condition. The state is
 * static and outlives a single test, so it has to be reset before use. For a controlled stop the
 * order is Gate::close, start the load, waitEntered, look, then release.
 */
#pragma once

#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/Policy.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ResourceTest {

// What the loader thread saw; reset by each test.
struct Calls {
    static inline std::atomic<int> creates{0};
    static inline std::atomic<int> destroys{0};
    // This start value stays until a create has run, which tells no call at all from a call with
    // size 0.
    static inline std::atomic<std::uint32_t> lastSize{0xFFFFFFFFu};
    static inline std::atomic<bool> lastPointerValid{false};
    static void reset() {
        creates = 0;
        destroys = 0;
        lastSize = 0xFFFFFFFFu;
        lastPointerValid = false;
    }
};

// Lets a test hold the loader inside create until it opens the gate.
struct Gate {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    // Open from the start, so a gated policy runs straight through unless a test closes the gate
    // first.
    static inline bool open = true;
    static inline bool entered = false;

    static void close() {
        std::lock_guard lock(mutex);
        open = false;
        entered = false;
    }
    static void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    static void waitEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [] { return entered; });
    }
    // Called from createGated. The wait gives up the mutex, so the test can take it in release.
    // Both sides wait on the same condition variable, hence notify_all: a single wake-up could
    // reach the wrong one.
    static void pass() {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [] { return open; });
    }
};

// The object is the file bytes themselves, which stay resident.
inline Xellib::Resource::CreateResult createKeep(void* data, std::uint32_t size, Xellib::Resource::Arena&) {
    ++Calls::creates;
    Calls::lastSize = size;
    Calls::lastPointerValid = data != nullptr;
    // false keeps the file bytes, since the object lies in them; createRecord returns true because
    // its record is a copy.
    return {data, false};
}

// A small record copies the first bytes; the file bytes are dropped.
inline Xellib::Resource::CreateResult createRecord(void* data, std::uint32_t size,
                                                   Xellib::Resource::Arena& arena) {
    ++Calls::creates;
    Calls::lastSize = size;
    void* record = arena.allocate(32);
    if (record != nullptr) {
        std::memset(record, 0, 32);
        // At most 32 bytes are copied and the rest stays zero: a 5-byte file gives its 5 bytes and
        // 27 zeros.
        std::memcpy(record, data, size < 32 ? size : 32);
    }
    return {record, true};
}

inline Xellib::Resource::CreateResult createGated(void* data, std::uint32_t size,
                                                  Xellib::Resource::Arena& arena) {
    Gate::pass();
    return createRecord(data, size, arena);
}

inline void destroyRecord(void* object, Xellib::Resource::Arena& arena) {
    ++Calls::destroys;
    arena.deallocate(object);
}

inline void destroyNothing(void*, Xellib::Resource::Arena&) {
    ++Calls::destroys;
}

inline Xellib::Resource::Policy
keepPolicy(Xellib::Resource::TypeTag tag = &Xellib::Resource::TypeTags::Binary) {
    return {tag, createKeep, destroyNothing, 0};
}
inline Xellib::Resource::Policy
recordPolicy(Xellib::Resource::TypeTag tag = &Xellib::Resource::TypeTags::Cat) {
    return {tag, createRecord, destroyRecord, 0};
}
inline Xellib::Resource::Policy
gatedPolicy(Xellib::Resource::TypeTag tag = &Xellib::Resource::TypeTags::Cat) {
    return {tag, createGated, destroyRecord, 0};
}

// Waits for the loader thread; the bound only turns a hang into a failure.
template <typename Predicate> bool eventually(Predicate predicate) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// A 16-byte aligned block for one arena.
struct Block {
    // Dividing and adding 1 rounds up: with a 16-byte max_align_t, 100 bytes give 7 units, 112
    // bytes. size keeps the requested 100, which size32 reports.
    explicit Block(std::size_t bytes)
        : size(bytes), memory(new std::max_align_t[bytes / sizeof(std::max_align_t) + 1]) {}
    void* data() { return memory.get(); }
    std::uint32_t size32() const { return static_cast<std::uint32_t>(size); }
    std::size_t size;
    std::unique_ptr<std::max_align_t[]> memory;
};

} // namespace ResourceTest
