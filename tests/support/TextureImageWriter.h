#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport {

// Data-texture packs (header size, count, one word, offsets from the header's end, then the images) and
// "QTEX" containers (magic, count at 8, offsets from 16). Each image is a few marker bytes: its index.
std::vector<std::uint8_t> dataTextureImage(std::uint32_t imageCount);
std::vector<std::uint8_t> qtexImage(std::uint32_t imageCount);

} // namespace TestSupport
