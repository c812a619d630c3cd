#pragma once

#include "Xellib/Source/Resource/Policy.h"
#include "Xellib/Source/System/HashName.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace Xellib::Resource {

// 64-bit resource id: the name hash in the low word, a second pass seeded with it in the high word.
constexpr std::uint64_t hashPath(std::string_view name) noexcept {
    if (name.empty()) {
        return 0;
    }
    const std::uint32_t low = Xellib::hashName(name);
    const std::uint32_t high = Xellib::hashContinue(low, name);
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Loads files under "GameData/" on its own thread into a heap laid over a caller's block.
// request/release/lookup/allocate may be called from any thread.
class Arena {
public:
    struct Impl;

    // What a reader learns about an id without touching the file bytes.
    struct EntryInfo {
        TypeTag typeTag;
        void* object; // null while loading
    };

    Arena(void* block, std::uint32_t size);
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Queues the file "GameData/" + name; 0 when it cannot be opened. A known id queues nothing.
    std::uint64_t request(std::string_view name, const Policy& policy);
    // Destroys the object, frees its bytes and drops the entry; a queued request is cancelled.
    void release(std::uint64_t id);
    std::optional<EntryInfo> lookup(std::uint64_t id) const;
    bool isReady(std::uint64_t id) const;
    // The loader gave up on it (no room in the heap, or no object built); it will never be ready.
    bool hasFailed(std::uint64_t id) const;

    // Heap calls for type policies and the database; each takes the arena mutex. Null when full.
    void* allocate(std::size_t size);
    void deallocate(void* block) noexcept;
    std::recursive_mutex& mutex() const noexcept;

    // Inspection for tests and tools.
    std::size_t queuedCount() const;
    const void* residentData(std::uint64_t id) const;
    std::size_t liveBlockCount() const;
    // Requests of every arena not served yet (queued or loading): a run driven frame by frame waits for
    // none before its next frame, so each load lands on the same frame every time.
    static std::size_t requestsInFlight();
    // Scripted play holds every arena's requests while a frame runs and serves them between two frames:
    // a load that landed within the frame that asked for it would be seen by that frame's polls on one
    // run and by the next frame's on another.
    static void holdRequests(bool hold);
    // Between two frames, and while a frame waits in place for a load, held requests are served.
    static void serveHeldRequests(bool serve);
    struct ServeWhileWaiting {
        ServeWhileWaiting() { serveHeldRequests(true); }
        ~ServeWhileWaiting() { serveHeldRequests(false); }
        ServeWhileWaiting(const ServeWhileWaiting&) = delete;
        ServeWhileWaiting& operator=(const ServeWhileWaiting&) = delete;
    };

private:
    Impl* _impl;
};

} // namespace Xellib::Resource
