#pragma once

namespace Xellib {

// Storage the calling thread keeps from one use to the next, so that a list a frame fills again and
// again allocates nothing once it has grown. Tag tells the users apart. A scratch taken while another of
// the same tag is alive on the thread (a nested call) gets storage of its own; the caller empties what
// it gets before filling it.
template <class T, class Tag> class ThreadScratch {
public:
    ThreadScratch() : _borrowed(!inUse()) {
        if (_borrowed) {
            inUse() = true;
        }
    }
    ~ThreadScratch() {
        if (_borrowed) {
            inUse() = false;
        }
    }
    ThreadScratch(const ThreadScratch&) = delete;
    ThreadScratch& operator=(const ThreadScratch&) = delete;

    T& get() { return _borrowed ? kept() : _own; }

private:
    static T& kept() {
        thread_local T value;
        return value;
    }
    static bool& inUse() {
        thread_local bool used = false;
        return used;
    }

    bool _borrowed;
    T _own{};
};

} // namespace Xellib
