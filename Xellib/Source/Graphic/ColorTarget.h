#pragma once

#include "Xellib/Source/Graphic/ColorSurfaceTarget.h"

namespace Xellib {

// An off-screen colour texture that is drawn into and then bound as a shader input. Drawing thread only.
class ColorTarget : public ColorSurfaceTarget {
public:
    const char* getClassName() const override { return "ColorTarget"; }
    std::int32_t create() override;
};

} // namespace Xellib
