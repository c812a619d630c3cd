/*
 * Holds the format and size behind a colour render target and releases its texture and views
 * together, on request or at destruction.
 */
#include "Xellib/Source/Graphic/ColorSurfaceTarget.h"

#include "Xellib/Source/Graphic/Dx11Texture.h"

namespace Xellib {

ColorSurfaceTarget::~ColorSurfaceTarget() {
    // Resolves to this class's release, since derived parts are already destroyed.
    release();
}

void ColorSurfaceTarget::setFormat(std::uint32_t code) {
    _format = renderTargetFormat(code);
}

void ColorSurfaceTarget::setSize(std::uint32_t width, std::uint32_t height) {
    _width = width;
    _height = height;
    _texture.resetRecord();
    _views = RenderTargetViews{};
}

void ColorSurfaceTarget::release() {
    releaseTexture(_texture.record());
    _views.release();
}

} // namespace Xellib
