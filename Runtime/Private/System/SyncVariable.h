#pragma once

#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace XelEngine {

class SyncVariableManager;

namespace Private {

// A record that exists twice: the live record that update-side code writes and a shadow copy that
// the draw side reads. Construction puts the variable in the manager's new list (its shadow is made at
// the next sync) and in its copy list. Threads: constructed and destroyed on the Update thread in the
// update phase or on the Sync thread in the sync phase, or elsewhere holding the manager's lists
// (SyncVariableManager::holdLists); setSync likewise.
class _syncVariableRegist {
public:
    _syncVariableRegist();
    _syncVariableRegist(const _syncVariableRegist&) = delete;
    _syncVariableRegist& operator=(const _syncVariableRegist&) = delete;

    virtual void createShadow() = 0; // 0
    virtual void copyToShadow() = 0; // 1
    // Switches the per-frame copy into the shadow on or off.
    virtual void setSync(bool on);  // 2
    virtual ~_syncVariableRegist(); // 3

    bool isSyncOn() const { return _syncOn != 0; }
    bool copiesOnlyWhenChanged() const { return _copyOnlyWhenChanged; }
    // The shadow copyToShadow writes, by address, for the copy's look-ahead; none without one.
    const void* copyTarget() const { return _copyTarget; }

protected:
    friend class XelEngine::SyncVariableManager;
    std::uint8_t _syncOn = 0;
    const void* _copyTarget = nullptr;
    // For a record type whose copy does nothing unless its values changed: the per-frame copy passes
    // it over until noteChanged. Called once, by the constructor of such a type.
    void copyOnlyWhenChanged() { _copyOnlyWhenChanged = true; }
    // The record's values changed since its last copy. Update or Sync side, never during the copy.
    void noteChanged();

private:
    // Positions in the manager's lists, so taking a variable out costs no search. The active index is
    // read by noteChanged on other threads while another variable's unregistSync may move this one.
    std::size_t _newIndex = SIZE_MAX;
    std::atomic<std::size_t> _activeIndex{SIZE_MAX};
    bool _copyOnlyWhenChanged = false;
};

} // namespace Private

// The process's synchronised variables: gives new ones their shadow and copies every live record into
// its shadow once a frame, split over a small pool when the list is long.
// Threads: the list operations from the Update or Sync thread under the lock; sync on the Sync thread,
// under the lock. A thread off the frame (a loader) builds or retires its records holding the lists.
class SyncVariableManager {
public:
    static SyncVariableManager* getInstance();
    SyncVariableManager(const SyncVariableManager&) = delete;
    SyncVariableManager& operator=(const SyncVariableManager&) = delete;
    virtual ~SyncVariableManager();
    virtual const char* getName() const;

    void registNew(Private::_syncVariableRegist* variable);
    void unregistNew(Private::_syncVariableRegist* variable);
    void registSync(Private::_syncVariableRegist* variable);
    void unregistSync(Private::_syncVariableRegist* variable);
    void unregist(Private::_syncVariableRegist* variable);

    // Once a frame on the Sync thread: shadows for new variables, then the copy of every live record.
    // A record that copies only when changed and did not change since its last copy is passed over
    // without being touched (its copy would do nothing), and a pool range with none to copy is not
    // handed to the pool.
    void sync();
    // The lists held for a scope: a thread off the frame builds or retires components inside one, so
    // that the sync never meets a record whose construction has begun and not ended (its shadow would
    // be made through a half-built object). Take it before the component manager's or a root's lock.
    // Any thread.
    std::unique_lock<std::recursive_mutex> holdLists();

    // The inclusive index ranges the copy is split into; the last one is copied on the calling thread.
    // A single range means no split.
    static std::vector<std::pair<std::size_t, std::size_t>> splitRanges(std::size_t count, int workerCount);
    // The same into storage the caller keeps.
    static void splitRanges(std::size_t count, int workerCount,
                            std::vector<std::pair<std::size_t, std::size_t>>& ranges);

    int workerCount() const;
    // Replaces the worker count (clamped to 1..4) and the pool with it; tests and tools.
    void setWorkerCount(int count);
    std::size_t newCount() const;
    std::size_t activeCount() const;
    bool isNew(const Private::_syncVariableRegist* variable) const;
    bool isActive(const Private::_syncVariableRegist* variable) const;

private:
    friend class Xellib::Singleton<SyncVariableManager>;
    friend class Private::_syncVariableRegist;
    SyncVariableManager();
    // The variable at activeList[index] is to be copied at the next sync. Any thread.
    void markCopyPending(std::size_t index);

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

namespace Private {

// The shadow half of a synchronised record type T (T derives from syncVariableBase<T> and from
// _syncVariable<T>); T supplies copyFrom (const T&), which copies its own fields.
template <class T> class _syncVariable : public _syncVariableRegist {
public:
    _syncVariable() {
        if (_syncOn != 1) {
            SyncVariableManager::getInstance()->registSync(this);
            _syncOn = 1;
        }
    }
    ~_syncVariable() override {
        if (_shadow != nullptr) {
            SyncVariableManager::getInstance()->unregist(this);
            _shadow->_shadow = nullptr;
            delete _shadow;
            _shadow = nullptr;
            _copyTarget = nullptr;
        }
    }

    void createShadow() override {
        T* shadow = new T();
        _shadow = shadow;
        _copyTarget = shadow;
        // A shadow is never copied or given a shadow itself.
        SyncVariableManager::getInstance()->unregist(shadow);
    }
    void copyToShadow() override {
        if (_shadow != nullptr) {
            _shadow->copyFrom(static_cast<const T&>(*this));
        }
    }

    T* shadow() const { return _shadow; }

private:
    T* _shadow = nullptr;
};

} // namespace Private

// Reader side of a synchronised record: the shadow when one exists, else the live record.
template <class T> class syncVariableBase {
public:
    const T& drawSide() const {
        const T& self = static_cast<const T&>(*this);
        return self.shadow() != nullptr ? *self.shadow() : self;
    }
};

} // namespace XelEngine
