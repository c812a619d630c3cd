#pragma once

#include "Xellib/Source/System/VectorMath.h"

namespace Xellib {

// Least form: the camera base's two matrices (view and projection), left as zeros by its constructor;
// projection set-up, frustum tests and screen mapping come with the cameras of the graphics core.
class Camera {
public:
    virtual ~Camera() = default;

    Matrix44 view;
    Matrix44 projection;
};

} // namespace Xellib
