#include "Xellib/Source/Graphic/ColorTarget.h"

#include "Xellib/Source/Graphic/Dx11Texture.h"

namespace Xellib {

std::int32_t ColorTarget::create() {
    createRenderTexture(_texture.record(), _width, _height, _format);
    createColorView(_views, _texture.record(), _format);
    return _views.view != nullptr ? 0 : -1;
}

} // namespace Xellib
