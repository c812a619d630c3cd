#pragma once

#include "Xellib/Source/Graphic/ColorSurfaceTarget.h"

namespace Xellib {

// The swap chain's back buffer as a render target; its record borrows the back buffer. Drawing thread only.
class FrameBuffer : public ColorSurfaceTarget {
public:
    const char* getClassName() const override { return "FrameBuffer"; }
    // Takes buffer 0 of the current swap chain, sized by the chain's own description.
    std::int32_t create() override;
};

} // namespace Xellib
