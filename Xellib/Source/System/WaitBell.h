#pragma once

#include <atomic>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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
// It spins a few microseconds first, so a hand-off that is about to happen stays off the kernel, then
// sleeps: a spinning waiter on a busy machine would hold a core its peers need, and once preempted
// it waits out a whole time slice. Ringing enters the kernel only when a waiter sleeps. Any thread.
class WaitBell {
public:
    WaitBell() = default;
    WaitBell(const WaitBell&) = delete;
    WaitBell& operator=(const WaitBell&) = delete;

    std::uint32_t read() const { return _count.load(std::memory_order_acquire); }
    void ring() {
        // Sequentially consistent with the waiter's count of sleepers: one of the two sees the other.
        // Every ring that sees a sleeper wakes: a ring cannot tell whether an earlier one's wake-up
        // reached the sleep that is under way now.
        _count.fetch_add(1, std::memory_order_seq_cst);
        if (_sleepers.load(std::memory_order_seq_cst) != 0) {
            _count.notify_all();
        }
    }
    // Returns once the bell differs from seen (a value read() gave before the waiter looked).
    void waitPast(std::uint32_t seen) const {
        for (int spin = 0; spin < kSpins; ++spin) {
            if (_count.load(std::memory_order_acquire) != seen) {
                return;
            }
            spinPause();
        }
        _sleepers.fetch_add(1, std::memory_order_seq_cst);
        while (_count.load(std::memory_order_seq_cst) == seen) {
            _count.wait(seen, std::memory_order_acquire);
        }
        _sleepers.fetch_sub(1, std::memory_order_relaxed);
    }

private:
    static constexpr int kSpins = 512;
    std::atomic<std::uint32_t> _count{0};
    mutable std::atomic<std::uint32_t> _sleepers{0};
};

} // namespace Xellib
