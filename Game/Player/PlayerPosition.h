#pragma once

#include "Xellib/Source/System/VectorMath.h"

// The controlled heroine's position and rotation (Euler angles, the yaw is y), written by the player
// controller once a frame and read by pawns that follow or face her. Update thread.
Xellib::Vector4& PlayerPosition();
Xellib::Vector4& PlayerRotation();

// The action eventer's names for the shared vectors.
inline Xellib::Vector4& CurrentPlayerPosition() {
    return PlayerPosition();
}
inline Xellib::Vector4& CurrentPlayerRotation() {
    return PlayerRotation();
}
