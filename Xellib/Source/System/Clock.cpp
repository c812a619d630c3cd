#include "Xellib/Source/System/Clock.h"

#include "Platform/Windows/Kernel.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <utility>

namespace Xellib::Clock {
namespace {

// Set while no frame runs; the frame threads read it.
std::function<std::int64_t()> g_source;
std::atomic<bool> g_stepped{false};

void reset() {
    g_stepped.store(false);
    g_source = nullptr;
}
const SingletonResetRegistration g_resetClock(&reset);

} // namespace

std::int64_t counter() {
    if (g_stepped.load(std::memory_order_acquire)) {
        return g_source();
    }
    LARGE_INTEGER value{};
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

std::int64_t frequency() {
    if (g_stepped.load(std::memory_order_acquire)) {
        return 1'000'000'000;
    }
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

void sleep(std::uint32_t milliseconds) {
    if (!g_stepped.load(std::memory_order_acquire)) {
        Sleep(milliseconds);
    }
}

void setSteppedSource(std::function<std::int64_t()> source) {
    g_stepped.store(false, std::memory_order_release);
    g_source = std::move(source);
    g_stepped.store(static_cast<bool>(g_source), std::memory_order_release);
}

bool stepped() {
    return g_stepped.load(std::memory_order_acquire);
}

} // namespace Xellib::Clock
