#include "Runtime/Private/System/SyncVariable.h"

#include "Runtime/Private/System/ThreadPool.h"

#include "Xellib/Source/System/Assert.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace XelEngine {

using Private::_syncVariableRegist;

namespace {

constexpr std::size_t kNewCapacity = 5000;
constexpr std::size_t kActiveCapacity = 65536;
constexpr std::size_t kSplitThreshold = 100;
// A range with fewer copies to make is copied by the Sync thread itself: waking a pool worker and
// being woken by it costs both threads a trip through the kernel, longer than that many copies.
constexpr std::size_t kHandOffCopies = 256;

// One byte per activeList slot: the variable there is to be copied at the next sync. Set for every
// slot a variable enters (registSync, or the swap of unregistSync) and by noteChanged; cleared by the
// copy only for variables that copy only when changed. Chunks never move or go away, so a writer on
// another thread can set a byte while the list grows.
class CopyPending {
public:
    static constexpr std::size_t kChunkBits = 12;
    static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;
    static constexpr std::size_t kMaxChunks = 4096;

    // Under the manager's lock.
    void reserve(std::size_t index) {
        const std::size_t chunk = index >> kChunkBits;
        XEL_ASSERT(chunk < kMaxChunks, "too many synchronised variables");
        if (_chunks[chunk].load(std::memory_order_relaxed) == nullptr) {
            _owned.push_back(std::make_unique<std::atomic<std::uint8_t>[]>(kChunk));
            for (std::size_t i = 0; i < kChunk; ++i) {
                _owned.back()[i].store(0, std::memory_order_relaxed);
            }
            _chunks[chunk].store(_owned.back().get(), std::memory_order_release);
        }
    }
    // Any thread.
    void set(std::size_t index) {
        std::atomic<std::uint8_t>* chunk = _chunks[index >> kChunkBits].load(std::memory_order_acquire);
        if (chunk != nullptr) {
            chunk[index & (kChunk - 1)].store(1, std::memory_order_relaxed);
        }
    }
    // The Sync thread and its pool, during the copy, for reserved slots.
    bool test(std::size_t index) const { return at(index).load(std::memory_order_relaxed) != 0; }
    void clear(std::size_t index) { at(index).store(0, std::memory_order_relaxed); }
    // How many of first..last are to be copied, counted up to at most `enough`.
    std::size_t count(std::size_t first, std::size_t last, std::size_t enough) const {
        std::size_t found = 0;
        for (std::size_t i = first; i <= last && found < enough; ++i) {
            found += test(i) ? 1 : 0;
        }
        return found;
    }

private:
    std::atomic<std::uint8_t>& at(std::size_t index) const {
        return _chunks[index >> kChunkBits].load(std::memory_order_relaxed)[index & (kChunk - 1)];
    }
    std::array<std::atomic<std::atomic<std::uint8_t>*>, kMaxChunks> _chunks{};
    std::vector<std::unique_ptr<std::atomic<std::uint8_t>[]>> _owned;
};

// A record's first lines, last written on another thread. The copy only reads a record and writes its
// shadow, so only a shadow is asked for with the intent to write: a record's lines stay shared with
// the thread that writes them next frame.
template <int Write> void prefetchRecord(const void* record) {
    constexpr int kLines = 4;
    for (int k = 0; k < kLines; ++k) {
        __builtin_prefetch(static_cast<const char*>(record) + 64 * k, Write);
    }
}

// Copies the records of slots first..last (inclusive) that are to be copied. The records kCopyAhead
// slots on are fetched, and the shadows of those half as far on, whose addresses the records hold.
void copyRange(_syncVariableRegist* const* data, CopyPending& pending, std::size_t first, std::size_t last) {
    constexpr std::size_t kCopyAhead = 8;
    for (std::size_t i = first; i <= last; ++i) {
        if (i + kCopyAhead <= last && pending.test(i + kCopyAhead)) {
            prefetchRecord<0>(data[i + kCopyAhead]);
        }
        if (i + kCopyAhead / 2 <= last && pending.test(i + kCopyAhead / 2)) {
            if (const void* shadow = data[i + kCopyAhead / 2]->copyTarget()) {
                prefetchRecord<1>(shadow);
            }
        }
        if (pending.test(i)) {
            _syncVariableRegist* variable = data[i];
            variable->copyToShadow();
            if (variable->copiesOnlyWhenChanged()) {
                pending.clear(i);
            }
        }
    }
}

int clampWorkers(int count) {
    return count < 2 ? 1 : std::min(count, 4);
}

} // namespace

struct SyncVariableManager::Impl {
    mutable std::recursive_mutex lock;
    std::vector<_syncVariableRegist*> newList;
    std::vector<_syncVariableRegist*> activeList;
    CopyPending pending;
    std::vector<std::pair<std::size_t, std::size_t>> ranges; // the sync's, kept between frames
    std::unique_ptr<ThreadPool> pool;
    int workerCount = 1;
};

SyncVariableManager* SyncVariableManager::getInstance() {
    return &Xellib::Singleton<SyncVariableManager>::instance();
}

SyncVariableManager::SyncVariableManager() : _impl(std::make_unique<Impl>()) {
    _impl->newList.reserve(kNewCapacity);
    _impl->activeList.reserve(kActiveCapacity);
    setWorkerCount(static_cast<int>(std::thread::hardware_concurrency()));
}

SyncVariableManager::~SyncVariableManager() {
    // Variables that outlive the manager (tests reset it) must not point into freed lists.
    for (_syncVariableRegist* variable : _impl->newList) {
        variable->_newIndex = SIZE_MAX;
    }
    for (_syncVariableRegist* variable : _impl->activeList) {
        variable->_activeIndex = SIZE_MAX;
    }
}

const char* SyncVariableManager::getName() const {
    return "SyncVariableManager";
}

int SyncVariableManager::workerCount() const {
    return _impl->workerCount;
}

void SyncVariableManager::setWorkerCount(int count) {
    _impl->pool.reset();
    _impl->workerCount = clampWorkers(count);
    if (_impl->workerCount > 1) {
        _impl->pool = std::make_unique<ThreadPool>(_impl->workerCount);
    }
}

void SyncVariableManager::registNew(_syncVariableRegist* variable) {
    std::lock_guard lock(_impl->lock);
    if (variable->_newIndex != SIZE_MAX) {
        return;
    }
    variable->_newIndex = _impl->newList.size();
    _impl->newList.push_back(variable);
}

void SyncVariableManager::unregistNew(_syncVariableRegist* variable) {
    std::lock_guard lock(_impl->lock);
    std::vector<_syncVariableRegist*>& list = _impl->newList;
    const std::size_t index = variable->_newIndex;
    if (index >= list.size() || list[index] != variable) {
        variable->_newIndex = SIZE_MAX;
        return;
    }
    // The new list keeps its order: shadows are made in construction order.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = index; i < list.size(); ++i) {
        list[i]->_newIndex = i;
    }
    variable->_newIndex = SIZE_MAX;
}

void SyncVariableManager::registSync(_syncVariableRegist* variable) {
    std::lock_guard lock(_impl->lock);
    if (variable->_activeIndex != SIZE_MAX) {
        return;
    }
    const std::size_t index = _impl->activeList.size();
    _impl->pending.reserve(index);
    // Copied at the next sync whatever changed while it was out.
    _impl->pending.set(index);
    variable->_activeIndex = index;
    _impl->activeList.push_back(variable);
}

void SyncVariableManager::markCopyPending(std::size_t index) {
    _impl->pending.set(index);
}

void SyncVariableManager::unregistSync(_syncVariableRegist* variable) {
    std::lock_guard lock(_impl->lock);
    std::vector<_syncVariableRegist*>& list = _impl->activeList;
    const std::size_t index = variable->_activeIndex;
    if (index < list.size() && list[index] == variable) {
        // Copy order carries no meaning, so the last entry fills the hole and nothing is searched.
        list[index] = list.back();
        list[index]->_activeIndex = index;
        // A change noted at its old slot meanwhile may have been lost: the moved one is copied.
        _impl->pending.set(index);
        list.pop_back();
    }
    variable->_activeIndex = SIZE_MAX;
}

void SyncVariableManager::unregist(_syncVariableRegist* variable) {
    unregistNew(variable);
    unregistSync(variable);
}

std::size_t SyncVariableManager::newCount() const {
    std::lock_guard lock(_impl->lock);
    return _impl->newList.size();
}

std::size_t SyncVariableManager::activeCount() const {
    std::lock_guard lock(_impl->lock);
    return _impl->activeList.size();
}

bool SyncVariableManager::isNew(const _syncVariableRegist* variable) const {
    std::lock_guard lock(_impl->lock);
    return std::find(_impl->newList.begin(), _impl->newList.end(), variable) != _impl->newList.end();
}

bool SyncVariableManager::isActive(const _syncVariableRegist* variable) const {
    std::lock_guard lock(_impl->lock);
    return std::find(_impl->activeList.begin(), _impl->activeList.end(), variable) != _impl->activeList.end();
}

std::vector<std::pair<std::size_t, std::size_t>> SyncVariableManager::splitRanges(std::size_t count,
                                                                                  int workerCount) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    splitRanges(count, workerCount, ranges);
    return ranges;
}

void SyncVariableManager::splitRanges(std::size_t count, int workerCount,
                                      std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    ranges.clear();
    if (count == 0) {
        return;
    }
    const int k = clampWorkers(workerCount) - 2;
    if (k <= 1 || count <= kSplitThreshold) {
        ranges.emplace_back(0, count - 1);
        return;
    }
    const std::size_t q = count / static_cast<std::size_t>(k);
    const auto c = static_cast<std::size_t>(static_cast<float>(q) * 0.2f / static_cast<float>(k) +
                                            static_cast<float>(q));
    std::size_t d = 0;
    for (int i = 0; i < k - 1; ++i) {
        ranges.emplace_back(d, d + c);
        d += c + 1;
    }
    ranges.emplace_back(d, count - 1);
}

std::unique_lock<std::recursive_mutex> SyncVariableManager::holdLists() {
    return std::unique_lock<std::recursive_mutex>(_impl->lock);
}

void SyncVariableManager::sync() {
    // The frame threads construct and destroy no variable during the sync phase, but a loader may
    // build components at any time: it does so holding the lists (holdLists), so the walk below never
    // meets a variable half built, nor a list growing under it.
    const std::lock_guard lock(_impl->lock);
    std::vector<_syncVariableRegist*>& fresh = _impl->newList;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        fresh[i]->createShadow();
    }
    for (_syncVariableRegist* variable : fresh) {
        variable->_newIndex = SIZE_MAX;
    }
    fresh.clear();

    std::vector<_syncVariableRegist*>& active = _impl->activeList;
    CopyPending& pending = _impl->pending;
    std::vector<std::pair<std::size_t, std::size_t>>& ranges = _impl->ranges;
    splitRanges(active.size(), _impl->workerCount, ranges);
    for (std::size_t r = 0; r + 1 < ranges.size(); ++r) {
        // Named copies: clang before 16 cannot capture structured bindings in a lambda.
        const std::size_t first = ranges[r].first;
        const std::size_t last = ranges[r].second;
        _syncVariableRegist* const* data = active.data();
        const std::size_t copies = pending.count(first, last, kHandOffCopies);
        if (copies == 0) {
            continue; // nothing there would copy anything
        }
        if (copies < kHandOffCopies) {
            copyRange(data, pending, first, last);
            continue;
        }
        // Two words, which the task holds in place: four would be a heap block per hand-off.
        Impl* impl = _impl.get();
        _impl->pool->enqueue([impl, r] {
            copyRange(impl->activeList.data(), impl->pending, impl->ranges[r].first, impl->ranges[r].second);
        });
    }
    if (!ranges.empty()) {
        copyRange(active.data(), pending, ranges.back().first, ranges.back().second);
    }
    if (_impl->pool != nullptr) {
        _impl->pool->waitIdle();
    }
}

namespace Private {

_syncVariableRegist::_syncVariableRegist() {
    _syncOn = 0;
    SyncVariableManager::getInstance()->registNew(this);
}

_syncVariableRegist::~_syncVariableRegist() {
    if (SyncVariableManager* manager = Xellib::Singleton<SyncVariableManager>::peek()) {
        // No list may keep a destroyed variable, whether or not it ever got its shadow.
        manager->unregistNew(this);
        manager->unregistSync(this);
    }
}

void _syncVariableRegist::noteChanged() {
    const std::size_t index = _activeIndex.load(std::memory_order_relaxed);
    if (index == SIZE_MAX) {
        return; // registSync marks it when it comes back
    }
    if (SyncVariableManager* manager = Xellib::Singleton<SyncVariableManager>::peek()) {
        manager->markCopyPending(index);
    }
}

void _syncVariableRegist::setSync(bool on) {
    const std::uint8_t value = on ? 1 : 0;
    if (value == _syncOn) {
        return;
    }
    if (on) {
        SyncVariableManager::getInstance()->registSync(this);
    } else {
        SyncVariableManager::getInstance()->unregistSync(this);
    }
    _syncOn = value;
}

} // namespace Private

} // namespace XelEngine
