/*
 * Works out the memory a texture pack needs from the image count at byte 4 of its header. It
 * builds no texture and keeps only a pointer to the image.
 */
#include "Xellib/Source/Resource/TextureLoadData.h"

#include "Xellib/Source/Graphic/TextureRecord.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/LittleEndian.h"

namespace {
constexpr std::uint64_t kTextureRecordSize = sizeof(Xellib::TextureRecord);
}

void CTextureLoadData::Query(const std::uint8_t* image, std::uint32_t size) {
    if (image == nullptr || size < 8) {
        throw Xellib::Resource::CorruptImage("corrupt texture pack: header cut short");
    }
    const std::int32_t count = Xellib::loadI32(image + 4);
    if (count < 0) {
        throw Xellib::Resource::CorruptImage("corrupt texture pack: negative image count");
    }
    // Fields change only after both checks, so a refused header leaves them as they were.
    this->image = image;
    imageSize = size;
    workSize = roundUpSize(kTextureRecordSize * static_cast<std::uint64_t>(count), 16);
    deviceSize = 0;
    workAlignment = 16;
    deviceAlignment = 16;
}
