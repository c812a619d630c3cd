#pragma once

#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Graphic/TextureRecordArray.h"

#include <cstdint>
#include <memory>

namespace Xellib {

// A "QTEX" container: magic, one word, count, base offset, then one offset per QTEX image block from the
// base. Built on the resource loader's thread; bound on the drawing thread.
class XelTexture : public Texture {
public:
    struct Impl : TextureRecordArray {
        // Throws Xellib::Resource::CorruptImage when the offsets do not fit the image; an image that
        // does not load leaves its record without a view.
        void construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock);
    };

    XelTexture();
    ~XelTexture() override;
    const char* getClassName() const override { return "XelTexture"; }
    void bind(std::int32_t index, std::int32_t slot) const override { _impl->bind(index, slot); }
    std::int32_t getCount() const override { return _impl->count; }
    const TextureRecord* getRecord(std::int32_t index) const override { return _impl->at(index); }

    // Records go in recordsBlock when given (the container does not own it), else in a block of its own.
    void construct(const std::uint8_t* image, std::uint32_t size, void* recordsBlock) {
        _impl->construct(image, size, recordsBlock);
    }

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
