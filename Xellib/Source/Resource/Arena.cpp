#include "Xellib/Source/Resource/Arena.h"

#include "Xellib/Source/Resource/ArenaAllocator.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/System/File.h"
#include "Xellib/Source/System/TlsfHeap.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace Xellib::Resource {

namespace {

constexpr std::string_view kRoot = "GameData/";
// Every resident file sits behind a 16-byte header holding its size.
constexpr std::size_t kDataHeader = 16;

// Queued -> Loading -> Loaded or Failed; a release while Loading marks Cancelled and the loader drops it.
enum class EntryState : std::uint8_t { Queued, Loading, Cancelled, Loaded, Failed };

struct Entry {
    std::uint64_t id = 0;
    Policy policy;
    std::atomic<void*> object{nullptr};
    void* data = nullptr;
    EntryState state = EntryState::Queued;
};

using ArenaString = std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>>;

struct QueuedRequest {
    Entry* entry;
    ArenaString path;
};

using EntryTable =
    std::unordered_map<std::uint64_t, Entry, std::hash<std::uint64_t>, std::equal_to<std::uint64_t>,
                       ArenaAllocator<std::pair<const std::uint64_t, Entry>>>;
using RequestQueue = std::deque<QueuedRequest, ArenaAllocator<QueuedRequest>>;

// Requests of every arena not yet served (queued or being loaded).
std::atomic<std::size_t> g_requestsInFlight{0};

// Scripted play's hold: while held and not being served, no loader takes a request from its queue.
std::atomic<bool> g_requestsHeld{false};
std::atomic<int> g_servingHeld{0};
std::mutex g_holdMutex;
std::condition_variable g_holdChanged;

bool requestsHeldBack() {
    return g_requestsHeld.load() && g_servingHeld.load() == 0;
}

template <typename Change> void changeHold(Change&& change) {
    {
        std::lock_guard lock(g_holdMutex);
        change();
    }
    g_holdChanged.notify_all();
}

} // namespace

struct Arena::Impl {
    void* block = nullptr;
    std::uint32_t size = 0;
    Xellib::TlsfHeap* heap = nullptr;
    std::optional<EntryTable> entries;
    std::optional<RequestQueue> queue;
    mutable std::recursive_mutex mutex;
    // After work the loader looks for more every 5 ms for a while: a burst of requests then needs no wake-up
    // (one per file cost a futex round trip whenever it drained the queue between two), and a caller polls
    // for the result once a frame anyway. Idle longer, it sleeps until a request or the destructor wakes it,
    // so an idle game spends nothing on it.
    std::mutex wakeMutex;
    std::condition_variable wake;
    std::thread loader;
    std::atomic<bool> stop{false};
    std::atomic<bool> asleep{false};
    std::atomic<bool> pending{false};
    std::size_t liveBlocks = 0;

    void run(Arena& arena);
    bool loadOne(Arena& arena);
    void freeData(void* data) noexcept;
    void wakeToStop();
    void wakeForRequest();
};

Arena::Arena(void* block, std::uint32_t size) : _impl(new Impl) {
    _impl->block = block;
    _impl->size = size;
    // A block too small for the heap leaves it null, and every allocation then fails.
    if (block != nullptr) {
        _impl->heap = Xellib::TlsfHeap::create(Xellib::TlsfHeap::heapAddress(block), size, block);
    }
    try {
        ArenaAllocator<char> allocator(*this);
        _impl->entries.emplace(256, std::hash<std::uint64_t>{}, std::equal_to<std::uint64_t>{}, allocator);
        _impl->entries->max_load_factor(1.0f);
        _impl->queue.emplace(allocator);
        _impl->loader = std::thread([this] { _impl->run(*this); });
    } catch (...) {
        _impl->queue.reset();
        _impl->entries.reset();
        delete _impl;
        throw;
    }
}

Arena::~Arena() {
    _impl->wakeToStop();
    if (_impl->loader.joinable()) {
        _impl->loader.join();
    }
    g_requestsInFlight.fetch_sub(_impl->queue->size());
    _impl->queue.reset();
    _impl->entries.reset();
    // The owner frees or reuses the block next.
    if (_impl->heap != nullptr) {
        Xellib::TlsfHeap::unpoison(_impl->block, _impl->size);
    }
    delete _impl;
}

void* Arena::allocate(std::size_t size) {
    std::lock_guard lock(_impl->mutex);
    if (_impl->heap == nullptr || size > std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    void* block = Xellib::TlsfHeap::allocate(_impl->heap, size);
    if (block != nullptr) {
        ++_impl->liveBlocks;
    }
    return block;
}

void Arena::deallocate(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    std::lock_guard lock(_impl->mutex);
    Xellib::TlsfHeap::deallocate(_impl->heap, block);
    --_impl->liveBlocks;
}

std::recursive_mutex& Arena::mutex() const noexcept {
    return _impl->mutex;
}

void Arena::Impl::freeData(void* data) noexcept {
    if (data != nullptr) {
        std::lock_guard lock(mutex);
        Xellib::TlsfHeap::deallocate(heap, static_cast<char*>(data) - kDataHeader);
        --liveBlocks;
    }
}

std::uint64_t Arena::request(std::string_view name, const Policy& policy) {
    std::string path(kRoot);
    path.append(name);
    // The file system is not guarded by the arena: checking it outside the lock keeps the loader running.
    if (!Xellib::File::canOpen(path)) {
        return 0;
    }
    const std::uint64_t id = hashPath(name);
    if (id == 0) {
        return 0;
    }
    {
        std::lock_guard lock(_impl->mutex);
        EntryTable& entries = *_impl->entries;
        if (auto found = entries.find(id); found != entries.end()) {
            // A release raced the loader; the resource is wanted again, so the loader keeps it.
            if (found->second.state == EntryState::Cancelled) {
                found->second.state = EntryState::Loading;
            }
            return id;
        }
        // A full heap fails the request rather than queueing something the loader cannot hold.
        try {
            auto [it, inserted] = entries.try_emplace(id);
            it->second.id = id;
            it->second.policy = policy;
            try {
                _impl->queue->push_back(
                    QueuedRequest{&it->second, ArenaString(path, ArenaAllocator<char>(*this))});
                g_requestsInFlight.fetch_add(1);
            } catch (...) {
                entries.erase(it);
                throw;
            }
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    _impl->wakeForRequest();
    return id;
}

void Arena::release(std::uint64_t id) {
    std::lock_guard lock(_impl->mutex);
    EntryTable& entries = *_impl->entries;
    auto found = entries.find(id);
    if (found == entries.end()) {
        return;
    }
    Entry& entry = found->second;
    switch (entry.state) {
    case EntryState::Queued: {
        RequestQueue& queue = *_impl->queue;
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (it->entry == &entry) {
                queue.erase(it);
                g_requestsInFlight.fetch_sub(1);
                break;
            }
        }
        entries.erase(found);
        return;
    }
    case EntryState::Loading:
        entry.state = EntryState::Cancelled;
        return;
    case EntryState::Cancelled:
        return;
    case EntryState::Loaded:
    case EntryState::Failed:
        break;
    }
    if (void* object = entry.object.load(); object != nullptr && entry.policy.destroy != nullptr) {
        entry.policy.destroy(object, *this);
    }
    _impl->freeData(entry.data);
    entries.erase(found);
}

std::optional<Arena::EntryInfo> Arena::lookup(std::uint64_t id) const {
    std::lock_guard lock(_impl->mutex);
    const auto found = _impl->entries->find(id);
    if (found == _impl->entries->end() || found->second.state == EntryState::Cancelled) {
        return std::nullopt;
    }
    return EntryInfo{found->second.policy.typeTag, found->second.object.load(std::memory_order_acquire)};
}

bool Arena::isReady(std::uint64_t id) const {
    const auto info = lookup(id);
    return info && info->object != nullptr;
}

bool Arena::hasFailed(std::uint64_t id) const {
    std::lock_guard lock(_impl->mutex);
    const auto found = _impl->entries->find(id);
    return found != _impl->entries->end() && found->second.state == EntryState::Failed;
}

std::size_t Arena::queuedCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->queue->size();
}

const void* Arena::residentData(std::uint64_t id) const {
    std::lock_guard lock(_impl->mutex);
    const auto found = _impl->entries->find(id);
    return found == _impl->entries->end() ? nullptr : found->second.data;
}

std::size_t Arena::requestsInFlight() {
    return g_requestsInFlight.load();
}

void Arena::holdRequests(bool hold) {
    changeHold([hold] { g_requestsHeld.store(hold); });
}

void Arena::serveHeldRequests(bool serve) {
    changeHold([serve] { g_servingHeld.fetch_add(serve ? 1 : -1); });
}

std::size_t Arena::liveBlockCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->liveBlocks;
}

void Arena::Impl::run(Arena& arena) {
    constexpr int kLooksBeforeSleep = 100; // half a second
    int idleLooks = 0;
    while (!stop.load()) {
        if (requestsHeldBack()) {
            std::unique_lock lock(g_holdMutex);
            g_holdChanged.wait(lock, [this] { return stop.load() || !requestsHeldBack(); });
            continue;
        }
        if (loadOne(arena)) {
            idleLooks = 0;
            continue;
        }
        std::unique_lock lock(wakeMutex);
        if (++idleLooks < kLooksBeforeSleep) {
            wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop.load(); });
            continue;
        }
        // A request stores `pending` before it reads `asleep`; this stores `asleep` before it reads
        // `pending`: one of the two sees the other, so a request is never left asleep in the queue.
        asleep.store(true);
        wake.wait(lock, [this] { return stop.load() || pending.exchange(false); });
        asleep.store(false);
        idleLooks = 0;
    }
}

void Arena::Impl::wakeToStop() {
    {
        std::lock_guard lock(wakeMutex);
        std::lock_guard holdLock(g_holdMutex);
        stop.store(true);
    }
    wake.notify_one();
    g_holdChanged.notify_all();
}

void Arena::Impl::wakeForRequest() {
    pending.store(true);
    if (asleep.load()) {
        // Taking the lock waits until the loader is inside its wait, so the notice cannot fall between.
        { std::lock_guard lock(wakeMutex); }
        wake.notify_one();
    }
}

// Serves the front request; false when the queue was empty.
bool Arena::Impl::loadOne(Arena& arena) {
    Entry* entry = nullptr;
    std::string path;
    {
        std::lock_guard lock(mutex);
        // Checked under the queue's lock: a request queued after the hold began is not served early.
        if (queue->empty() || requestsHeldBack()) {
            return false;
        }
        entry = queue->front().entry;
        path.assign(queue->front().path.data(), queue->front().path.size());
        queue->pop_front();
        entry->state = EntryState::Loading;
    }

    Xellib::File file;
    file.open(path);
    const std::uint32_t size = file.getSize();
    char* block = static_cast<char*>(arena.allocate(static_cast<std::size_t>(size) + kDataHeader));
    if (block == nullptr) {
        logResourceError("no room in the arena for " + path + " (" + std::to_string(size) + " bytes)");
    }
    void* object = nullptr;
    void* data = nullptr;
    bool discard = false;
    if (block != nullptr) {
        const std::uint64_t size64 = size;
        std::memcpy(block, &size64, sizeof size64);
        std::memset(block + sizeof size64, 0, kDataHeader - sizeof size64);
        data = block + kDataHeader;
        // A file that shrank since it was measured reads as zeros rather than stale heap bytes.
        if (file.read(data, size) != 0) {
            std::memset(data, 0, size);
        }
        if (entry->policy.create != nullptr) {
            // An exception leaving the loader thread would end the process: the resource just never gets
            // ready.
            try {
                const CreateResult result = entry->policy.create(data, size, arena);
                object = result.object;
                discard = result.discardData;
            } catch (const std::exception& error) {
                logResourceError(std::string("resource not built: ") + error.what() + ": " + path);
            } catch (...) {
                logResourceError("resource not built: " + path);
            }
        }
    }
    file.close();

    std::unique_lock lock(mutex);
    if (entry->state == EntryState::Cancelled) {
        // Destroy runs unlocked here: it may drop handles, whose database lock is taken before this one.
        const DestroyFunction destroy = entry->policy.destroy;
        entries->erase(entry->id);
        lock.unlock();
        if (object != nullptr && destroy != nullptr) {
            destroy(object, arena);
        }
        freeData(data);
        g_requestsInFlight.fetch_sub(1);
        return true;
    }
    if (discard || object == nullptr) {
        freeData(data);
        data = nullptr;
    }
    entry->data = data;
    // Without an object nobody can use it: failed, so that whoever waits for it stops waiting.
    entry->state = object != nullptr ? EntryState::Loaded : EntryState::Failed;
    entry->object.exchange(object, std::memory_order_acq_rel);
    g_requestsInFlight.fetch_sub(1);
    return true;
}

} // namespace Xellib::Resource
