#pragma once

#include "Xellib/Source/System/VectorMath.h"

// Least form: the player pawn's position and rotation (Euler angles, the yaw is y) as the player
// controller publishes them every frame; the controller that writes them comes with player control.
// Update thread.
Xellib::Vector4& CurrentPlayerPosition();
Xellib::Vector4& CurrentPlayerRotation();
