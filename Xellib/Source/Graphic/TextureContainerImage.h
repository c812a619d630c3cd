#pragma once

#include <cstdint>

namespace Xellib {

// Where a container file keeps its base offset, image count and offset table.
struct TextureContainerLayout {
    const char* what; // for the error text
    std::uint32_t baseAt;
    std::uint32_t countAt;
    std::uint32_t tableAt;
    std::uint32_t headerSize;
};

// A container's offset table, every image offset checked to lie inside the image.
struct TextureContainerImage {
    const std::uint8_t* image;
    std::uint64_t base;
    std::uint32_t count;
    std::uint32_t tableAt;
    std::uint64_t imageOffset(std::uint32_t index) const;
};

// Throws Xellib::Resource::CorruptImage when the header or table is cut short or an image lies outside.
TextureContainerImage readTextureContainer(const std::uint8_t* image, std::uint32_t size,
                                           const TextureContainerLayout& layout);

} // namespace Xellib
