#pragma once

#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/FrameBuffer.h"

namespace Xellib {

// One element of the swap chain's frame-buffer array.
struct FrameBufferPair {
    FrameBuffer frameBuffer;
    DepthTarget depthTarget;
};

} // namespace Xellib
