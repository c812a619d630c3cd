#pragma once

#include <functional>
#include <memory>

namespace XelEngine {

// A small pool for splitting per-frame loops: the owner enqueues one range as a job, works through
// the last range itself, then waits until the pool is idle. Workers are named "ThreadPool<index>".
// Threads: enqueue, waitIdle and busyCount from the owner's thread; construction and destruction too.
class ThreadPool {
public:
    using Job = std::function<void()>;

    explicit ThreadPool(int count);
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    // Finishes the jobs being run; queued jobs no worker took are dropped without running.
    ~ThreadPool();

    void enqueue(Job job);
    // Returns once the queue is empty and no worker holds a job; sleeps until a worker puts one down.
    void waitIdle() const;
    int busyCount() const;
    int threadCount() const;

private:
    struct Impl;
    struct Worker;
    static void workerMain(Worker* worker);

    std::unique_ptr<Impl> _impl;
};

} // namespace XelEngine
