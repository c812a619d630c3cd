#pragma once

#include <cstdint>

namespace Xellib {

// One image of a texture container. Least form: until the device textures are built from it, it only
// knows where its bytes are (the container records are 120 bytes each, so it must stay within that).
struct TextureRecord {
    const std::uint8_t* image = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
static_assert(sizeof(TextureRecord) <= 120);

} // namespace Xellib
