#include "Xellib/Source/System/RetireQueue.h"

#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace Xellib {

namespace {

std::atomic<bool> g_frameRunning{false};
std::atomic<std::uint64_t> g_syncPoints{0};
std::atomic<std::size_t> g_retired{0};
// The destroys waiting for the next sync point, in the order retired.
std::vector<std::function<void()>> g_queue;

std::mutex& queueLock() {
    static std::mutex lock;
    return lock;
}

void runAll(std::vector<std::function<void()>>& destroys) {
    for (std::function<void()>& destroy : destroys) {
        destroy();
    }
}

// A case that ends with something retired frees it, as the next sync point would have.
void resetForTesting() {
    std::vector<std::function<void()>> left;
    {
        std::lock_guard lock(queueLock());
        left.swap(g_queue);
        g_retired.store(0, std::memory_order_relaxed);
    }
    g_frameRunning.store(false, std::memory_order_relaxed);
    runAll(left);
    g_syncPoints.store(0, std::memory_order_relaxed);
}

const SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

void setFrameRunning(bool running) {
    g_frameRunning.store(running, std::memory_order_release);
}

bool isFrameRunning() {
    return g_frameRunning.load(std::memory_order_acquire);
}

void retireAtSync(std::function<void()> destroy) {
    if (!destroy) {
        return;
    }
    if (!isFrameRunning()) {
        destroy();
        return;
    }
    std::lock_guard lock(queueLock());
    g_queue.push_back(std::move(destroy));
    g_retired.store(g_queue.size(), std::memory_order_release);
}

void releaseRetiredAtSync() {
    g_syncPoints.fetch_add(1, std::memory_order_acq_rel);
    if (g_retired.load(std::memory_order_acquire) == 0) {
        return;
    }
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(queueLock());
        due.swap(g_queue);
        g_retired.store(0, std::memory_order_release);
    }
    // Unlocked: a destroy may retire more (a pack's last handle inside a document), for the next point.
    runAll(due);
}

std::uint64_t syncPointCount() {
    return g_syncPoints.load(std::memory_order_acquire);
}

std::size_t retiredCount() {
    return g_retired.load(std::memory_order_acquire);
}

} // namespace Xellib
