#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A word of bits handed between threads. The writer stores the word, then notifies; a waiter
// sleeps until some notification has happened and the word holds one of the bits it waits for.
// Any thread may store, notify or wait.
class ThreadSignal {
public:
    ThreadSignal() = default;
    ThreadSignal(const ThreadSignal&) = delete;
    ThreadSignal& operator=(const ThreadSignal&) = delete;

    void store(std::uint32_t state) { _state.store(state, std::memory_order_release); }
    std::uint32_t load() const { return _state.load(std::memory_order_acquire); }

    void notify();
    void wait(std::uint32_t mask);

private:
    std::atomic<std::uint32_t> _state{0};
    std::condition_variable _condition;
    std::mutex _waitLock;
    std::mutex _notifyLock;
    // Never cleared: after the first notification only the word decides.
    bool _signalled = false;
};
