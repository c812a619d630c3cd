#include "Common/WrapAngle.h"

#include <cmath>

float wrapAngle(float x) {
    constexpr float kPi = 3.1415927f;
    constexpr float kTwoPi = 6.2831855f;
    const float shifted = x >= 0.0f ? x + kPi : x - kPi;
    return x - std::trunc(shifted / kTwoPi) * kTwoPi;
}
