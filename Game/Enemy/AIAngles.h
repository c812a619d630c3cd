#pragma once
// Angle, distance and weight helpers of the enemy AI's conditions and actions. Yaws are radians about the
// vertical axis, 0 along +z. Any thread.

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <span>

// Whether the difference a - b lies in [low, high] (radians; the bounds are swapped when low > high).
// A range that starts below 0 and does not end below it is taken round 0 on the wrapped difference;
// any other range is compared on values reduced to [0, 2 pi), with no wrap-around.
bool AngleInRange(float a, float b, float low, float high);

// The yaw that faces from one point to another over the ground; 0 when they share x and z.
float YawTowards(const Xellib::Vector4& from, const Xellib::Vector4& to);

// The squared 3D distance between two points (w is not looked at).
inline float SquaredDistance3(const Xellib::Vector4& a, const Xellib::Vector4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The sum of the weights, saturated to the 32-bit range.
std::int32_t SumInts(std::span<const std::int32_t> values);
