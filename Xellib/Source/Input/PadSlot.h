#pragma once

#include <array>
#include <cstdint>

namespace Xellib {

// Physical pad bits 0-24 (d-pad, face buttons, shoulders, triggers, sticks), shared by XInput and
// DirectInput.
inline constexpr int kPadButtonCount = 25;

inline constexpr std::uint32_t kVibrationStart = 0x1;
inline constexpr std::uint32_t kVibrationStop = 0x2;
inline constexpr std::uint32_t kVibrationKeepAlive = 0x8;
inline constexpr std::uint32_t kVibrationSuspended = 0x10;

// One physical pad as the device layer keeps it; written on the Update thread only.
struct PadSlot {
    std::uint32_t previousHeld = 0;
    std::uint32_t pressed = 0;
    std::uint32_t held = 0;
    std::uint32_t repeated = 0;
    std::uint32_t released = 0;
    std::array<std::int32_t, kPadButtonCount> repeatCounters{};
    float leftX = 0.0f;
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
    std::uint8_t connected = 0;
    float vibrationTime = 0.0f;
    std::uint32_t vibrationFlags = 0;

    // Back to the start-up state: counters at repeatDelay, everything else 0.
    void reset(std::int32_t repeatDelay);
    // Edge detection and frame-counted auto-repeat for this frame's bits.
    void advance(std::uint32_t bits, std::int32_t repeatDelay, std::int32_t repeatInterval);
    // Not connected, sticks centred.
    void disconnect();
    // Direction bits 17-24 from the four stick values.
    std::uint32_t stickDirectionBits(float threshold) const;
    // Counts the vibration down; true when it ran out in this step (a stop is then requested).
    bool stepVibration(float frameStep);
};

} // namespace Xellib
