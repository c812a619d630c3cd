#include "Xellib/Source/Graphic/XelTexture.h"

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <new>

namespace Xellib {

void XelTexture::Impl::construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock) {
    if (image == nullptr || size < 16) {
        throw Resource::CorruptImage("corrupt QTEX container: header cut short");
    }
    const std::uint32_t imageCount = loadU32(image + 8);
    if (16 + 4 * std::uint64_t{imageCount} > size) {
        throw Resource::CorruptImage("corrupt QTEX container: offset table outside the image");
    }
    TextureRecord* target = prepare(imageCount, recordsBlock);
    for (std::uint32_t i = 0; i < imageCount; ++i) {
        const std::uint32_t offset = loadU32(image + 16 + 4 * i);
        if (offset >= size) {
            throw Resource::CorruptImage("corrupt QTEX container: image outside the container");
        }
        new (&target[i]) TextureRecord{image + offset, 0, 0};
    }
    records = target;
    count = static_cast<std::int32_t>(imageCount);
}

XelTexture::XelTexture() : _impl(std::make_unique<Impl>()) {}

XelTexture::~XelTexture() = default;

const TextureRecord* XelTexture::getRecord(std::int32_t index) const {
    return _impl->at(index);
}

} // namespace Xellib
