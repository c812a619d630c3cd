#pragma once

#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Graphic/TextureRecordArray.h"

#include <cstdint>
#include <memory>

namespace Xellib {

// One dynamic B8G8R8A8 texture the CPU writes.
// Threads: construct on any thread that may create device objects (it maps nothing); lock, bind and
// the unmap after a lock on the drawing thread only.
class ProceduralTexture : public Texture {
public:
    struct Impl : TextureRecordArray {
        // One record followed by the row pitch, in one owned block; the pitch is 0 until the first lock.
        void construct(std::uint32_t width, std::uint32_t height);
        std::uint32_t* rowPitch = nullptr;
    };

    ProceduralTexture();
    ~ProceduralTexture() override;
    const char* getClassName() const override { return "ProceduralTexture"; }
    void bind(std::int32_t index, std::int32_t slot) const override { _impl->bind(index, slot); }
    std::int32_t getCount() const override { return _impl->count; }
    const TextureRecord* getRecord(std::int32_t index) const override { return _impl->at(index); }

    void construct(std::uint32_t width, std::uint32_t height) { _impl->construct(width, height); }
    // Maps the texture with its old contents discarded and returns where to write rows at the pitch
    // stored in rowPitch; null without a texture. The caller unmaps the record's texture itself.
    std::uint8_t* lock(std::uint32_t* rowPitch);
    std::uint32_t getRowPitch() const { return _impl->rowPitch != nullptr ? *_impl->rowPitch : 0; }

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
