#include "Runtime/Private/Obj/CollisionDistance.h"

#include <algorithm>

namespace XelEngine {

namespace {

using Xellib::Vector4;

constexpr float kDegenerate = 1e-8f;

float dot3(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector4 sub3(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

Vector4 along(const Vector4& a, const Vector4& d, float t) {
    return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t, 1.0f};
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

float pointSegmentDistanceSq(const Vector4& p, const Vector4& a, const Vector4& b, Vector4* closest) {
    const Vector4 ab = sub3(b, a);
    const float lengthSq = dot3(ab, ab);
    Vector4 c;
    if (lengthSq <= kDegenerate) {
        c = a;
    } else {
        const float t = clamp01(dot3(sub3(p, a), ab) / lengthSq);
        c = along(a, ab, t);
        c.w = b.w - a.w;
    }
    if (closest != nullptr) {
        *closest = c;
    }
    const Vector4 d = sub3(p, c);
    return dot3(d, d);
}

float segmentSegmentDistanceSq(const Vector4& a0, const Vector4& a1, const Vector4& b0, const Vector4& b1,
                               float* sOut, float* tOut, Vector4* closestA, Vector4* closestB) {
    const Vector4 d1 = sub3(a1, a0);
    const Vector4 d2 = sub3(b1, b0);
    const Vector4 r = sub3(a0, b0);
    const float a = dot3(d1, d1);
    const float e = dot3(d2, d2);
    const float f = dot3(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kDegenerate && e <= kDegenerate) {
        // Both are points.
    } else if (a <= kDegenerate) {
        t = clamp01(f / e);
    } else {
        const float c = dot3(d1, r);
        if (e <= kDegenerate) {
            s = clamp01(-c / a);
        } else {
            const float b = dot3(d1, d2);
            const float denominator = a * e - b * b;
            // Parallel segments: any s will do, start from a0.
            s = denominator > 0.0f ? clamp01((b * f - c * e) / denominator) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = clamp01((b - c) / a);
            }
        }
    }
    const Vector4 ca = along(a0, d1, s);
    const Vector4 cb = along(b0, d2, t);
    if (sOut != nullptr) {
        *sOut = s;
    }
    if (tOut != nullptr) {
        *tOut = t;
    }
    if (closestA != nullptr) {
        *closestA = ca;
    }
    if (closestB != nullptr) {
        *closestB = cb;
    }
    const Vector4 d = sub3(ca, cb);
    return dot3(d, d);
}

} // namespace XelEngine
