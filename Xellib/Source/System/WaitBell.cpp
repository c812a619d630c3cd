#include "Xellib/Source/System/WaitBell.h"

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

namespace {

// The steady-clock time (in ticks) from which yielding pays again; 0 until a yield comes back late.
std::atomic<YieldGate::Clock::rep> g_yieldClosedUntil{0};

void resetWaitBellForTesting() {
    g_yieldClosedUntil.store(0, std::memory_order_relaxed);
}

const SingletonResetRegistration g_resetWaitBell(&resetWaitBellForTesting);

} // namespace

bool YieldGate::isOpen(Clock::time_point now) {
    return now.time_since_epoch().count() >= g_yieldClosedUntil.load(std::memory_order_relaxed);
}

void YieldGate::noteYield(Clock::time_point before, Clock::time_point after) {
    if (after - before >= kLateYield) {
        const auto until = after + std::chrono::duration_cast<Clock::duration>(kClosedFor);
        g_yieldClosedUntil.store(until.time_since_epoch().count(), std::memory_order_relaxed);
    }
}

} // namespace Xellib
