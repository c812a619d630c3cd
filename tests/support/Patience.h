#pragma once

#include <chrono>
#include <thread>

namespace TestSupport {

// How long a test waits for the work of another thread (a loader, the save worker) before it gives up:
// wall time, not a number of looks, since a loaded machine runs that thread late but runs it.
inline constexpr std::chrono::seconds kPatience{60};

// Runs step, then a short pause, until done holds or kPatience has passed; returns done().
template <typename Done, typename Step>
bool stepUntil(Done&& done, Step&& step, std::chrono::microseconds pause = std::chrono::microseconds(200)) {
    const auto giveUpAt = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUpAt) {
            return done();
        }
        step();
        std::this_thread::sleep_for(pause);
    }
    return true;
}

} // namespace TestSupport
