#pragma once
// The frame loop's clock: the performance counter and the sleeps of the frame pacing. Scripted play
// steps it by hand, one frame at a time, so a script plays the same game on every run.

#include <cstdint>
#include <functional>

namespace Xellib::Clock {

// Performance counter ticks and ticks per second: the system's unless stepped.
std::int64_t counter();
std::int64_t frequency();
// Waits the milliseconds, or nothing while the clock is stepped.
void sleep(std::uint32_t milliseconds);

// From now on the clock answers source() in nanoseconds and sleeps wait nothing; an empty source gives
// the system's clock back. Main thread, before the frames start or after they end.
void setSteppedSource(std::function<std::int64_t()> source);
bool stepped();

} // namespace Xellib::Clock
