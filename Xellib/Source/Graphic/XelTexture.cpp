/*
 * Loads a QTEX container: the table is checked, the records are prepared, then each image is
 * loaded into the record of the same index.
 */
#include "Xellib/Source/Graphic/XelTexture.h"

#include "Xellib/Source/Graphic/Dx11Texture.h"
#include "Xellib/Source/Graphic/TextureContainerImage.h"

namespace Xellib {

void XelTexture::Impl::construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock) {
    // The layout puts the base offset at byte 12, the count at 8 and the table at 16.
    const TextureContainerImage c = readTextureContainer(image, size, {"QTEX container", 12, 8, 16, 16});
    if (prepare(c.count, recordsBlock, "Xellib::XelTexture::Impl::construct", 238)) {
        for (std::uint32_t i = 0; i < c.count; ++i) {
            // Below size by the reader's check, so size - at cannot underflow.
            const std::uint64_t at = c.imageOffset(i);
            loadImageTexture(records[i], image + at, size - at);
        }
    }
}

XelTexture::XelTexture() : _impl(std::make_unique<Impl>()) {}

XelTexture::~XelTexture() = default;

} // namespace Xellib
