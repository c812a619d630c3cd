#pragma once
// Least form: one dynamic 32-bit texture kept in memory (rows of width x 4 bytes); lock, unmap and the
// slot binding are recorded. The device texture comes with the graphics textures.

#include "Xellib/Source/Graphic/Texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Xellib {

class ProceduralTexture : public Texture {
public:
    class Impl {
    public:
        // Creates the texture and clears it.
        Impl(std::uint32_t width, std::uint32_t height);
        void release();

        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t pitch = 0;
        std::vector<std::uint8_t> pixels;
        bool mapped = false;
        std::int32_t boundSlot = -1;
        std::int32_t binds = 0;
    };

    ProceduralTexture() = default;
    ~ProceduralTexture() override;
    const char* getClassName() const override { return "ProceduralTexture"; }

    void create(std::uint32_t width, std::uint32_t height);
    // Maps for writing with the old contents discarded; null without a texture. Main thread.
    std::uint8_t* lock(std::uint32_t* rowPitch);
    void unmap();
    void bind(std::int32_t index, std::int32_t slot) const override;
    std::int32_t getCount() const override { return _impl ? 1 : 0; }
    std::uint32_t getHeight(std::int32_t index) const override { return _impl ? _impl->height : 0; }
    std::uint32_t getWidth(std::int32_t index) const override { return _impl ? _impl->width : 0; }
    // Frees the implementation.
    void destroy();
    Impl* impl() const { return _impl.get(); }

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
