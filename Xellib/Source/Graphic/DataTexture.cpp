#include "Xellib/Source/Graphic/DataTexture.h"

#include "Xellib/Source/Graphic/Dx11Texture.h"
#include "Xellib/Source/Graphic/TextureContainerImage.h"

namespace Xellib {

void DataTexture::Impl::construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock) {
    const TextureContainerImage c = readTextureContainer(image, size, {"texture pack", 0, 4, 12, 12});
    if (prepare(c.count, recordsBlock, "Xellib::DataTexture::Impl::construct", 76)) {
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const std::uint64_t at = c.imageOffset(i);
            loadDdsTexture(records[i], image + at, size - at);
        }
    }
}

DataTexture::DataTexture() : _impl(std::make_unique<Impl>()) {}

DataTexture::~DataTexture() = default;

} // namespace Xellib
