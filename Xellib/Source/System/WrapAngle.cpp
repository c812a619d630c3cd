/*
 * Wraps an angle using fmod and one shift; for example 4.0 becomes 0.858 minus pi, about -2.283.
 */
#include "Xellib/Source/System/WrapAngle.h"

#include <cmath>

float wrapAngle(float x) {
    constexpr float kPi = 3.1415927f;
    constexpr float kTwoPi = 6.2831855f;
    const float r = std::fmod(x, kTwoPi);
    if (std::fabs(r) > kPi) {
        return std::fmod(r, kPi) - std::copysign(kPi, r);
    }
    return r;
}
