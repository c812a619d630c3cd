#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"

#include <cstdint>

// The caller's record for a field ray: the hit list, the reported point and normal, and the caller's
// pass-through kinds and push-off along the normal.
struct RayResult {
    XelEngine::Component::HitList hits;
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 normal{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t attribute = 0;
    std::int32_t passThroughMask = 0;
    std::int32_t material = 0;
    float offset = 0.0f;
    std::uint8_t hit = 0;
};

// Least form: the nearest hit of the component manager's field object, its normal normalised and the
// point pushed off along it; pass-through kinds and materials come with the field part. Clears the hit
// byte first; false without a field object or a hit. Update thread.
bool CastRayIfCollisionReady(RayResult& result, const Xellib::Vector4& origin, const Xellib::Vector4& end);
