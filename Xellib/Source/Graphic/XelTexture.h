#pragma once

#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Graphic/TextureRecordArray.h"

#include <cstdint>
#include <memory>

namespace Xellib {

// A "QTEX" container: magic, count at offset 8, image offsets from offset 16.
// Least form: finds its images; no device texture is made from them yet.
class XelTexture : public Texture {
public:
    struct Impl : TextureRecordArray {
        // Throws Xellib::Resource::CorruptImage when the offsets do not fit the image.
        void construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock);
    };

    XelTexture();
    ~XelTexture() override;
    const char* getClassName() const override { return "XelTexture"; }
    std::int32_t getCount() const override { return _impl->count; }
    const TextureRecord* getRecord(std::int32_t index) const override;

    void construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock) {
        _impl->construct(image, size, recordsBlock);
    }

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
