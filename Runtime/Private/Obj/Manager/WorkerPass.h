#pragma once

#include "Xellib/Source/System/WaitBell.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace XelEngine {

// A worker's bell that the appends ring only once the worker has said it may sleep: a burst of
// appends while a woken worker is still on its way to a core costs one trip through the kernel
// instead of one per append. Flags that end a wait (pass done, stop) ring the bell itself. The worker
// sleeps at once: its work comes a frame or a walk away, and spinning for it holds a core.
struct WorkerBell {
    Xellib::WaitBell bell{0};
    std::atomic<bool> armed{false};

    // After publishing what the worker looks for. Any thread.
    void ringIfArmed() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (armed.exchange(false, std::memory_order_relaxed)) {
            bell.ring();
        }
    }
    // The worker, having found nothing since it read seen: arms, looks once more, then waits. Either
    // the look sees what an append published, or that append sees the bell armed and rings it.
    template <typename Found> void waitPast(std::uint32_t seen, Found found) {
        armed.store(true, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!found()) {
            bell.waitPast(seen);
        }
    }
};

// A worker's pass over its queue in one frame. The phase that releases the worker only opens the pass:
// the first root queued for it, or the pass's end, wakes it, so a frame with nothing for the worker
// leaves it asleep. The thread that waits for the pass ends it itself when the worker has nothing to
// walk: a pass never taken while nothing was queued, or one whose worker rests with every queued root
// walked; the worker is not woken for it.
// Closed -> Open -> Walking <-> Resting -> Closed; Open or Resting -> Closed by the waiting thread.
// Threads: open and closeIdle by the threads that release and wait for the pass (never at once);
// take, setWalked, rest and close by the worker; the rest by any thread.
class WorkerPass {
public:
    enum State : std::uint32_t { Closed, Open, Walking, Resting };

    // A pass already open or under way stays as it is.
    void open() { exchangeIf(Closed, Open); }
    // The worker, finding the pass open with something for it.
    bool take() {
        if (!exchangeIf(Open, Walking)) {
            return false;
        }
        _taken.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    State state() const { return static_cast<State>(_state.load(std::memory_order_seq_cst)); }

    // Roots of this pass's queue the worker has walked, published before it rests.
    std::size_t walked() const { return _walked.value.load(std::memory_order_acquire); }
    void setWalked(std::size_t count) { _walked.value.store(count, std::memory_order_release); }

    // The worker, with every queued root walked and the pass not ended: rests on its bell until found()
    // holds or the bell rings. False when the waiting thread closed the pass meanwhile: the queue is
    // then no longer the worker's.
    template <typename Found> bool rest(WorkerBell& bell, std::uint32_t seen, Found found) {
        _state.store(Resting, std::memory_order_seq_cst);
        bell.waitPast(seen, found);
        return exchangeIf(Resting, Walking);
    }

    // The waiting thread, once nothing more will be queued in this pass and its end flag is set: true
    // when the worker had nothing to walk and the pass is now closed, its queue the caller's to empty.
    // False when the worker has or may take work: ring its bell and wait for its done.
    bool closeIdle(std::size_t queued) {
        if (queued == 0 && exchangeIf(Open, Closed)) {
            return true;
        }
        return queued == walked() && exchangeIf(Resting, Closed);
    }
    // Whoever ended the pass, after emptying the queue.
    void close() {
        _walked.value.store(0, std::memory_order_release);
        _state.store(Closed, std::memory_order_seq_cst);
    }

    // Passes the worker took itself; tests and tools.
    std::uint32_t passesTaken() const { return _taken.load(std::memory_order_relaxed); }

private:
    bool exchangeIf(std::uint32_t from, std::uint32_t to) {
        return _state.compare_exchange_strong(from, to, std::memory_order_seq_cst);
    }

    std::atomic<std::uint32_t> _state{Closed};
    std::atomic<std::uint32_t> _taken{0};
    // On a line of its own: the worker may store it after every root, and only the waiter reads it.
    struct alignas(64) Walked {
        std::atomic<std::size_t> value{0};
    };
    Walked _walked;
};

} // namespace XelEngine
