#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#if defined(_WIN32)
#include "Platform/Windows/Kernel.h"
#elif defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#endif

namespace Xellib {

// One short pause of a spin-wait loop, which leaves the core's other thread the pipeline.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Yielding the processor while a hand-off is near costs little when the core's other runnable
// threads are the program's own, which then run at once, and a whole time slice when a busy program
// shares the core. A yield that comes back that late stops all yielding for a while, so waiters sleep
// at once as they did before; the first wait after that tries again. Any thread.
class YieldGate {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kLateYield{1000};
    static constexpr std::chrono::milliseconds kClosedFor{5000};
    // How long a thread waiting for a short piece of handed-over work yields before it sleeps: a
    // sleeper is woken far later than it would have looked again.
    static constexpr std::chrono::microseconds kNearHandOff{150};

    static bool isOpen(Clock::time_point now);
    // One yield, from before to after: a late one closes the gate until kClosedFor after it.
    static void noteYield(Clock::time_point before, Clock::time_point after);
    // Yields while found() does not hold, for at most yieldFor and only while the gate is open;
    // returns found().
    template <typename Found> static bool yieldUntil(std::chrono::microseconds yieldFor, Found found) {
        if (found()) {
            return true;
        }
        auto last = Clock::now();
        if (yieldFor.count() <= 0 || !isOpen(last)) {
            return false;
        }
        const auto until = last + yieldFor;
        do {
            std::this_thread::yield();
            const auto now = Clock::now();
            if (found()) {
                return true;
            }
            noteYield(last, now);
            if (!isOpen(now)) {
                return false;
            }
            last = now;
        } while (last < until);
        return false;
    }
};

// A counter a waiter watches for a change. The waker publishes what the waiter looks for, then rings;
// the waiter reads the bell before it looks, and when it finds nothing waits until the bell moves.
// By default it spins a few microseconds first, so a hand-off that is about to happen stays off the
// kernel, then sleeps: a spinning waiter on a busy machine would hold a core its peers need, and once
// preempted it waits out a whole time slice. A bell whose ring is rarely that close (or usually comes
// from a thread on the waiter's own core, which the spin would only hold up) is made with no spin.
// A waiter whose next piece of work usually comes within some tens of microseconds may also yield
// the processor for a while after the spin (see YieldGate): a thread woken onto its core runs at
// once, and waking a sleeper costs both sides far more than that here.
// Ringing enters the kernel only for the first ring after a waiter went to sleep: later rings, while
// the woken sleepers are still on their way back to a core, find nobody asleep. Any thread.
class WaitBell {
public:
    static constexpr int kDefaultSpins = 512;

    WaitBell() = default;
    explicit WaitBell(int spins, std::chrono::microseconds yieldFor = std::chrono::microseconds{0})
        : _spins(spins), _yieldFor(yieldFor) {}
    WaitBell(const WaitBell&) = delete;
    WaitBell& operator=(const WaitBell&) = delete;

    std::uint32_t read() const { return _word.load(std::memory_order_acquire) >> 1; }
    void ring() {
        // One step moves the count and takes the sleepers' mark, so exactly the ring that finds it wakes.
        std::uint32_t word = _word.load(std::memory_order_relaxed);
        while (!_word.compare_exchange_weak(word, (word + 2) & ~kAsleep, std::memory_order_seq_cst,
                                            std::memory_order_relaxed)) {
        }
        if ((word & kAsleep) != 0) {
            wakeAll();
        }
    }
    // Returns once the bell differs from seen (a value read() gave before the waiter looked).
    void waitPast(std::uint32_t seen) const {
        for (int spin = 0; spin < _spins; ++spin) {
            if (read() != seen) {
                return;
            }
            spinPause();
        }
        if (YieldGate::yieldUntil(_yieldFor, [this, seen] { return read() != seen; })) {
            return;
        }
        std::uint32_t word = _word.load(std::memory_order_acquire);
        while ((word >> 1) == (seen & kCountMask)) {
            // Marked, then asleep only while the word is still the marked one: a ring in between
            // changed the count (and a ring that took a mark meant for an earlier sleep changed it too),
            // so the kernel refuses the sleep and the waiter looks again.
            if ((word & kAsleep) == 0 &&
                !_word.compare_exchange_weak(word, word | kAsleep, std::memory_order_seq_cst,
                                             std::memory_order_acquire)) {
                continue;
            }
            sleepWhile(word | kAsleep);
            word = _word.load(std::memory_order_acquire);
        }
    }
    // How many rings entered the kernel to wake sleepers; tests and tools.
    std::uint32_t wakeCount() const { return _wakes.load(std::memory_order_relaxed); }

private:
    // The count lives above the mark that some waiter sleeps (or is about to) on the current count.
    static constexpr std::uint32_t kAsleep = 1;
    static constexpr std::uint32_t kCountMask = ~std::uint32_t{0} >> 1;

#if defined(__linux__)
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    // Straight to the kernel: the library's wait yields the core a few times before it sleeps, which
    // costs a system call each and hands the core to whoever shares it only to take it back.
    std::uint32_t* address() const {
        return reinterpret_cast<std::uint32_t*>(const_cast<std::atomic<std::uint32_t>*>(&_word));
    }
    // Returns when woken, or at once when the word is no longer expected.
    void sleepWhile(std::uint32_t expected) const {
        syscall(SYS_futex, address(), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
    }
    void wakeAll() {
        _wakes.fetch_add(1, std::memory_order_relaxed);
        syscall(SYS_futex, address(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
#elif defined(_WIN32)
    // The system's own address wait: the C++ library's atomic wait can miss a wake-up there.
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    void sleepWhile(std::uint32_t expected) const {
        WaitOnAddress(const_cast<std::atomic<std::uint32_t>*>(&_word), &expected, sizeof expected, INFINITE);
    }
    void wakeAll() {
        _wakes.fetch_add(1, std::memory_order_relaxed);
        WakeByAddressAll(const_cast<std::atomic<std::uint32_t>*>(&_word));
    }
#else
    void sleepWhile(std::uint32_t expected) const {
        _word.wait(expected, std::memory_order_acquire);
    }
    void wakeAll() {
        _wakes.fetch_add(1, std::memory_order_relaxed);
        _word.notify_all();
    }
#endif

    int _spins = kDefaultSpins;
    std::chrono::microseconds _yieldFor{0};
    // The count times two, plus kAsleep.
    mutable std::atomic<std::uint32_t> _word{0};
    std::atomic<std::uint32_t> _wakes{0};
};

} // namespace Xellib
