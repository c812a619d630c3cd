#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

// The argument of "OrderMove": where a character is told to walk this frame. An all-zero order stops
// it; senders clear the whole block before filling it.
struct MoveOrder {
    Xellib::Vector4 stick{};     // as the caller gave it; (x, 0, y) for a pad stick
    Xellib::Vector4 direction{}; // the stick turned by the view angle, w 0
    // 0 for a zero stick (left as the caller set it), 1 front, 2 back, 3 and 4 the sides, relative to
    // the facing.
    std::int32_t directionClass = 0;
    float length = 0.0f;       // of the stick
    std::uint32_t pressed = 0; // pad bits pressed this frame; 0 from other senders
};

// Fills stick, direction and length of order, and for a non-zero stick its direction class against
// the facing yaw. Any thread (touches only order).
void ResolveStickDirection(MoveOrder& order, const Xellib::Vector4& stick, float facingYaw, float viewAngle);
