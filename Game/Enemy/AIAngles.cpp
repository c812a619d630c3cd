#include "Game/Enemy/AIAngles.h"

#include "Xellib/Source/System/WrapAngle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr float kTwoPi = 6.2831855f;

float reduced(float x) {
    float r = x - kTwoPi * std::trunc(x / kTwoPi);
    if (r < 0.0f) {
        r += kTwoPi;
    }
    return r;
}

} // namespace

bool AngleInRange(float a, float b, float low, float high) {
    if (low > high) {
        std::swap(low, high);
    }
    const float d = a - b;
    // A range such as [-30 deg, 0] belongs round 0 too, not to the reduced values where it would be empty.
    if (low < 0.0f && high >= 0.0f) {
        const float w = wrapAngle(d);
        return low <= w && w <= high;
    }
    const float r = reduced(d);
    return reduced(low) <= r && r <= reduced(high);
}

float YawTowards(const Xellib::Vector4& from, const Xellib::Vector4& to) {
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    const float yaw = std::atan2(dx / length, dz / length);
    return std::isnan(yaw) ? 0.0f : yaw;
}

std::int32_t SumInts(std::span<const std::int32_t> values) {
    std::int64_t sum = 0;
    for (std::int32_t v : values) {
        sum += v;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
