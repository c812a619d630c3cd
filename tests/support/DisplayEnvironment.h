#pragma once
// A fresh headless display for window and swap-chain tests: Windows and Direct3D stand-ins reset,
// the "System" settings declared with the values given, a clock the test advances (a present that waits
// for a blank moves it to that blank).

#include <cstdint>

namespace TestSupport {

struct DisplaySettings {
    std::int32_t windowMode = 0;
    std::int32_t windowWidth = 1280;
    std::int32_t windowHeight = 720;
    std::int32_t vsync = 1;
    std::int32_t fps = 60;
};

class DisplayEnvironment {
public:
    explicit DisplayEnvironment(const DisplaySettings& settings = {});
    ~DisplayEnvironment();
    DisplayEnvironment(const DisplayEnvironment&) = delete;
    DisplayEnvironment& operator=(const DisplayEnvironment&) = delete;

    // Moves the performance counter (1 ns ticks) forward.
    void advance(std::int64_t nanoseconds) { _now += nanoseconds; }

private:
    std::int64_t _now = 1'000'000'000;
};

// Declares the display keys of section "System" as the program does, then sets the given values.
void declareDisplaySettings(const DisplaySettings& settings);

} // namespace TestSupport
