#include "Xellib/Source/Graphic/Texture.h"

namespace Xellib {

Texture::~Texture() = default;

std::uint32_t Texture::getHeight(std::int32_t index) const {
    const TextureRecord* record = getRecord(index);
    return record != nullptr ? record->height : 0;
}

std::uint32_t Texture::getWidth(std::int32_t index) const {
    const TextureRecord* record = getRecord(index);
    return record != nullptr ? record->width : 0;
}

} // namespace Xellib
