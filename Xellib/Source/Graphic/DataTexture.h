#pragma once

#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Graphic/TextureRecordArray.h"

#include <cstdint>
#include <memory>

namespace Xellib {

// A pack of DDS images: header size, count, one word, then one offset per image from the header's end.
// Least form: finds its images; no device texture is made from them yet.
class DataTexture : public Texture {
public:
    struct Impl : TextureRecordArray {
        // Throws Xellib::Resource::CorruptImage when the offsets do not fit the image.
        void construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock);
    };

    DataTexture();
    ~DataTexture() override;
    const char* getClassName() const override { return "DataTexture"; }
    std::int32_t getCount() const override { return _impl->count; }
    const TextureRecord* getRecord(std::int32_t index) const override;

    void construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock) {
        _impl->construct(image, size, recordsBlock);
    }

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
