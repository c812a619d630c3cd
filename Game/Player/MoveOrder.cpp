/*
 * Turns a stick vector about the vertical axis by the view angle and sorts the result into one of
 * four classes around the facing.
 */
#include "Game/Player/MoveOrder.h"

#include <cmath>

void ResolveStickDirection(MoveOrder& order, const Xellib::Vector4& stick, float facingYaw, float viewAngle) {
    order.stick = stick;
    order.length = std::sqrt(stick.x * stick.x + stick.y * stick.y + stick.z * stick.z);
    const float cb = std::cos(viewAngle);
    const float sb = std::sin(viewAngle);
    order.direction =
        Xellib::Vector4{stick.x * cb + stick.z * sb, stick.y, stick.z * cb - stick.x * sb, 0.0f};
    // Also taken for a NaN length: directionClass keeps the caller's value and nothing is divided
    // by zero.
    if (!(order.length > 0.0f)) {
        return;
    }
    // The turn keeps the length, so the direction normalises by the stick's.
    const Xellib::Vector4& d = order.direction;
    const float dx = d.x / order.length;
    const float dz = d.z / order.length;
    const float fx = std::sin(facingYaw);
    const float fz = std::cos(facingYaw);
    const float c = dx * fx + dz * fz; // the facing has no height
    // For a level stick 0.5 means within 60 degrees. With yaw 0, direction (1, 0, 0) gives c = 0
    // and a cross term of 1, so class 3; (-1, 0, 0) gives 4.
    if (c >= 0.5f) {
        order.directionClass = 1;
    } else if (c <= -0.5f) {
        order.directionClass = 2;
    } else {
        order.directionClass = dx * fz - dz * fx < 0.0f ? 4 : 3;
    }
}
