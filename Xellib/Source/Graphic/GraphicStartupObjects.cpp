#include "Xellib/Source/Graphic/GraphicStartupObjects.h"

namespace Xellib {

namespace {
IncrementAllocator g_shaderCatalogueAllocator;
const Matrix44 g_renderGlobalsResetMatrix = Matrix44::identity();
std::array<FontBackward::CFontUTF8_3D, 8> g_font3DRenderers;
} // namespace

IncrementAllocator& shaderCatalogueAllocator() {
    return g_shaderCatalogueAllocator;
}

const Matrix44& renderGlobalsResetMatrix() {
    return g_renderGlobalsResetMatrix;
}

std::array<FontBackward::CFontUTF8_3D, 8>& FontBackward::font3DRenderers() {
    return g_font3DRenderers;
}

} // namespace Xellib
