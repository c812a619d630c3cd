#include "Xellib/Source/Graphic/DataTexture.h"

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <new>

namespace Xellib {

void DataTexture::Impl::construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock) {
    if (image == nullptr || size < 12) {
        throw Resource::CorruptImage("corrupt texture pack: header cut short");
    }
    const std::int32_t headerSize = loadI32(image);
    const std::int32_t imageCount = loadI32(image + 4);
    if (headerSize < 0 || imageCount < 0 || 12 + 4 * std::uint64_t(imageCount) > size) {
        throw Resource::CorruptImage("corrupt texture pack: offset table outside the image");
    }
    TextureRecord* target = prepare(static_cast<std::uint32_t>(imageCount), recordsBlock);
    for (std::int32_t i = 0; i < imageCount; ++i) {
        const std::int32_t offset = loadI32(image + 12 + 4 * i);
        const std::int64_t at = std::int64_t{headerSize} + offset;
        if (offset < 0 || at >= std::int64_t{size}) {
            throw Resource::CorruptImage("corrupt texture pack: image outside the pack");
        }
        new (&target[i]) TextureRecord{image + at, 0, 0};
    }
    records = target;
    count = imageCount;
}

DataTexture::DataTexture() : _impl(std::make_unique<Impl>()) {}

DataTexture::~DataTexture() = default;

const TextureRecord* DataTexture::getRecord(std::int32_t index) const {
    return _impl->at(index);
}

} // namespace Xellib
