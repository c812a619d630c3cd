#include "Xellib/Source/Input/PadSlot.h"

namespace Xellib {

void PadSlot::reset(std::int32_t repeatDelay) {
    *this = PadSlot{};
    repeatCounters.fill(repeatDelay);
}

void PadSlot::advance(std::uint32_t bits, std::int32_t repeatDelay, std::int32_t repeatInterval) {
    repeated = 0;
    for (int k = 0; k < kPadButtonCount; ++k) {
        const std::uint32_t bit = 1u << k;
        if ((bits & bit) != 0) {
            if (--repeatCounters[k] <= 0) {
                repeated |= bit;
                repeatCounters[k] = repeatInterval;
            }
        } else {
            repeatCounters[k] = repeatDelay;
        }
    }
    pressed = bits & ~previousHeld;
    repeated |= pressed;
    held = bits;
    released = previousHeld & ~bits;
    previousHeld = bits;
}

void PadSlot::disconnect() {
    connected = 0;
    leftX = leftY = rightX = rightY = 0.0f;
}

std::uint32_t PadSlot::stickDirectionBits(float threshold) const {
    std::uint32_t bits = 0;
    if (leftX < -threshold)
        bits |= 0x100000;
    if (leftX > threshold)
        bits |= 0x40000;
    if (leftY < -threshold)
        bits |= 0x20000;
    if (leftY > threshold)
        bits |= 0x80000;
    if (rightX < -threshold)
        bits |= 0x1000000;
    if (rightX > threshold)
        bits |= 0x400000;
    if (rightY < -threshold)
        bits |= 0x200000;
    if (rightY > threshold)
        bits |= 0x800000;
    return bits;
}

bool PadSlot::stepVibration(float frameStep) {
    vibrationFlags &= ~kVibrationKeepAlive;
    if (vibrationTime > 0.0f) {
        vibrationTime -= frameStep;
        if (vibrationTime <= 0.0f) {
            vibrationTime = 0.0f;
            vibrationFlags |= kVibrationStop;
            return true;
        }
    }
    return false;
}

} // namespace Xellib
