/*
 * Owns one texture record: the destructor releases it, and bind puts it on a slot.
 */
#include "Xellib/Source/Graphic/SurfaceTexture.h"

#include "Xellib/Source/Graphic/Dx11Texture.h"

namespace Xellib {

SurfaceTexture::~SurfaceTexture() {
    releaseTexture(_record);
}

void SurfaceTexture::bind(std::int32_t, std::int32_t slot) const {
    bindTextureRecord(_record, slot);
}

} // namespace Xellib
