#pragma once

#include "Xellib/Source/System/VectorMath.h"

namespace XelEngine {

// Squared distance from p to the segment a-b (x, y, z). A segment shorter than 1e-4 counts as the
// point a. The closest point's w is b.w - a.w. Any thread.
float pointSegmentDistanceSq(const Xellib::Vector4& p, const Xellib::Vector4& a, const Xellib::Vector4& b,
                             Xellib::Vector4* closest = nullptr);

// Squared distance between the segments a0-a1 and b0-b1 (x, y, z); either may be a point. The
// optional outputs are the parameters in [0, 1] along each segment and the two closest points.
// Any thread.
float segmentSegmentDistanceSq(const Xellib::Vector4& a0, const Xellib::Vector4& a1, const Xellib::Vector4& b0,
                               const Xellib::Vector4& b1, float* s = nullptr, float* t = nullptr,
                               Xellib::Vector4* closestA = nullptr, Xellib::Vector4* closestB = nullptr);

} // namespace XelEngine
