#pragma once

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

// Least form: a 3D text renderer in its default state; drawing comes with the framework's fonts.
class CFontUTF8_3D {
public:
    virtual ~CFontUTF8_3D() = default;
    bool prepared = false;
};

// The eight renderers that exist from start-up.
std::array<CFontUTF8_3D, 8>& font3DRenderers();

} // namespace FontBackward

} // namespace Xellib
