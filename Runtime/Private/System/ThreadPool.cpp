#include "Runtime/Private/System/ThreadPool.h"

#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/WaitBell.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace XelEngine {

using Xellib::WaitBell;

struct ThreadPool::Worker {
    Impl* pool;
    std::atomic<std::uint8_t>* busy;
    int index;
};

struct ThreadPool::Impl {
    std::vector<std::thread> threads;
    std::unique_ptr<std::atomic<std::uint8_t>[]> busy;
    int count = 0;
    std::vector<Worker> workers;
    std::deque<Job> jobs;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::atomic<std::uint8_t> stop{0};
    // Rung whenever a worker puts a job down, for waitIdle, whose caller sleeps at once: spinning or
    // yielding meanwhile would take a core from the job it waits for.
    WaitBell finished{0};
};

ThreadPool::ThreadPool(int count) : _impl(std::make_unique<Impl>()) {
    count = count < 0 ? 0 : count;
    _impl->count = count;
    _impl->busy = std::make_unique<std::atomic<std::uint8_t>[]>(static_cast<std::size_t>(count));
    _impl->workers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        _impl->busy[i].store(0, std::memory_order_relaxed);
        _impl->workers.push_back(Worker{_impl.get(), &_impl->busy[i], i});
    }
    _impl->threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        _impl->threads.emplace_back(&ThreadPool::workerMain, &_impl->workers[static_cast<std::size_t>(i)]);
    }
}

ThreadPool::~ThreadPool() {
    {
        // The flag is set under the lock so a worker cannot miss the wake between its test and its wait.
        std::lock_guard lock(_impl->lock);
        _impl->stop.store(1, std::memory_order_release);
    }
    _impl->wake.notify_all();
    for (std::thread& thread : _impl->threads) {
        thread.join();
    }
}

void ThreadPool::enqueue(Job job) {
    {
        std::lock_guard lock(_impl->lock);
        _impl->jobs.push_back(std::move(job));
    }
    _impl->wake.notify_one();
}

void ThreadPool::waitIdle() const {
    for (;;) {
        const std::uint32_t seen = _impl->finished.read();
        bool empty;
        {
            std::lock_guard lock(_impl->lock);
            empty = _impl->jobs.empty();
        }
        if (empty && busyCount() == 0) {
            return;
        }
        // A job still queued or running ends with a ring.
        _impl->finished.waitPast(seen);
    }
}

int ThreadPool::busyCount() const {
    int busy = 0;
    for (int i = 0; i < _impl->count; ++i) {
        busy += _impl->busy[i].load(std::memory_order_acquire) != 0 ? 1 : 0;
    }
    return busy;
}

int ThreadPool::threadCount() const {
    return _impl->count;
}

void ThreadPool::workerMain(Worker* worker) {
    Xellib::setCurrentThreadName(("ThreadPool" + std::to_string(worker->index)).c_str());
    Impl* pool = worker->pool;
    for (;;) {
        std::unique_lock lock(pool->lock);
        pool->wake.wait(
            lock, [pool] { return pool->stop.load(std::memory_order_acquire) != 0 || !pool->jobs.empty(); });
        // Busy is set while the job is still counted in the queue, so waitIdle never sees neither.
        worker->busy->store(1, std::memory_order_release);
        if (pool->stop.load(std::memory_order_acquire) != 0) {
            worker->busy->store(0, std::memory_order_release);
            return;
        }
        Job job = std::move(pool->jobs.front());
        pool->jobs.pop_front();
        lock.unlock();
        job();
        worker->busy->store(0, std::memory_order_release);
        pool->finished.ring();
    }
}

} // namespace XelEngine
