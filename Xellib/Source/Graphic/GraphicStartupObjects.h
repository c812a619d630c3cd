#pragma once

#include "Xellib/Source/Font/FontUTF8_3D.h"
#include "Xellib/Source/System/IncrementAllocator.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>

namespace Xellib {

// The bump arena the shader catalogues load into; empty until the shader registry initialises.
// Threads: main thread (graphics start-up).
IncrementAllocator& shaderCatalogueAllocator();
// The identity the render globals are reset to.
const Matrix44& renderGlobalsResetMatrix();

namespace FontBackward {

// The eight older-format renderers that exist from start-up until exit.
std::array<CFontUTF8_3D, 8>& font3DRenderers();

} // namespace FontBackward

} // namespace Xellib
