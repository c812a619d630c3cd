#pragma once

#include <atomic>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#if defined(__linux__)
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

// A counter a waiter watches for a change. The waker publishes what the waiter looks for, then rings;
// the waiter reads the bell before it looks, and when it finds nothing waits until the bell moves.
// By default it spins a few microseconds first, so a hand-off that is about to happen stays off the
// kernel, then sleeps: a spinning waiter on a busy machine would hold a core its peers need, and once
// preempted it waits out a whole time slice. A bell whose ring is rarely that close (or usually comes
// from a thread on the waiter's own core, which the spin would only hold up) is made with no spin.
// Ringing enters the kernel only when a waiter sleeps. Any thread.
class WaitBell {
public:
    static constexpr int kDefaultSpins = 512;

    WaitBell() = default;
    explicit WaitBell(int spins) : _spins(spins) {}
    WaitBell(const WaitBell&) = delete;
    WaitBell& operator=(const WaitBell&) = delete;

    std::uint32_t read() const { return _count.load(std::memory_order_acquire); }
    void ring() {
        // Sequentially consistent with the waiter's count of sleepers: one of the two sees the other.
        // Every ring that sees a sleeper wakes: a ring cannot tell whether an earlier one's wake-up
        // reached the sleep that is under way now.
        _count.fetch_add(1, std::memory_order_seq_cst);
        if (_sleepers.load(std::memory_order_seq_cst) != 0) {
            wakeAll();
        }
    }
    // Returns once the bell differs from seen (a value read() gave before the waiter looked).
    void waitPast(std::uint32_t seen) const {
        for (int spin = 0; spin < _spins; ++spin) {
            if (_count.load(std::memory_order_acquire) != seen) {
                return;
            }
            spinPause();
        }
        _sleepers.fetch_add(1, std::memory_order_seq_cst);
        while (_count.load(std::memory_order_seq_cst) == seen) {
            sleepWhile(seen);
        }
        _sleepers.fetch_sub(1, std::memory_order_relaxed);
    }

private:
#if defined(__linux__)
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    // Straight to the kernel: the library's wait yields the core a few times before it sleeps, which
    // costs a system call each and hands the core to whoever shares it only to take it back.
    std::uint32_t* word() const {
        return reinterpret_cast<std::uint32_t*>(const_cast<std::atomic<std::uint32_t>*>(&_count));
    }
    // Returns when woken, or at once when the bell already moved past seen.
    void sleepWhile(std::uint32_t seen) const {
        syscall(SYS_futex, word(), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    }
    void wakeAll() {
        syscall(SYS_futex, word(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
#else
    void sleepWhile(std::uint32_t seen) const {
        _count.wait(seen, std::memory_order_acquire);
    }
    void wakeAll() {
        _count.notify_all();
    }
#endif

    int _spins = kDefaultSpins;
    std::atomic<std::uint32_t> _count{0};
    mutable std::atomic<std::uint32_t> _sleepers{0};
};

} // namespace Xellib
