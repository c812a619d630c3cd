#pragma once

#include "Runtime/Private/Obj/CollisionShape.h"

namespace Xellib {
class Camera;
}

namespace XelEngine::Component {

// The debug figure of a collision shape: which figure, where, and in which colour.
struct CollisionDebugFigure {
    enum Kind : int { None = 0, Sphere = 1, Capsule = 2, Fan = 3, Box = 4 };
    int figure = None;
    // Placement of the unit figure (diameter 1, height 1; the capsule's tips at +-1).
    Xellib::Matrix44 local = Xellib::Matrix44::identity();
    Xellib::Vector4 color{0.3f, 0.3f, 1.0f, 0.5f};
    float angle = 0.0f;
};

// Any thread.
CollisionDebugFigure collisionDebugFigure(const CollisionShape& shape, const Xellib::Vector4& position,
                                          const Xellib::Matrix44& rotation);

// Draws the shape's figure in the camera and leaves the "Color" constant white. Main (drawing) thread.
void drawCollisionFigure(const CollisionShape& shape, const Xellib::Vector4& position,
                         const Xellib::Matrix44& rotation, Xellib::Camera* camera);

} // namespace XelEngine::Component
