#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport {

// A DDS image: the header fields the texture loader reads, then the pixel data. Without explicit data
// the writer appends dataSize() bytes counting up from 1.
struct DdsSpec {
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t depth = 0;
    std::uint32_t mips = 1;
    std::uint32_t flags = 0x41; // RGB with alpha
    std::uint32_t fourCc = 0;
    std::uint32_t bitCount = 32;
    std::uint32_t masks[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000}; // R, G, B, A: RGBA
    std::uint32_t caps2 = 0;
    std::uint32_t dx10Format = 0; // with fourCc "DX10"
    std::uint32_t dx10ArraySize = 1;
    // Storage used to size the default data: bytes per texel (per 4x4 block when blockSide is 4).
    std::uint32_t elementBytes = 4;
    std::uint32_t blockSide = 1;
    std::vector<std::uint8_t> data;

    std::uint32_t faces() const;
    // Bytes of every face and level (volume levels hold their slices) in the stored layout.
    std::uint64_t dataSize() const;
};
std::uint32_t ddsFourCc(const char (&text)[5]);
std::vector<std::uint8_t> ddsImage(const DdsSpec& spec);

// A QTEX image block: the header, then the data (without explicit data, dataSize() counting bytes).
struct QtexBlockSpec {
    std::uint32_t format = 28;
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t pitch = 16;
    std::uint16_t mips = 1;
    std::uint16_t slices = 1;
    std::uint32_t levelZero = 64;
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> data;

    std::uint64_t dataSize() const;
};
std::vector<std::uint8_t> qtexImageBlock(const QtexBlockSpec& spec);

// Containers: a data-texture pack (base offset, count, one word, offsets from the base, the DDS images)
// and a QTEX container ("QTEX", one word, count, base offset, offsets from the base, the blocks).
std::vector<std::uint8_t> dataTexturePack(const std::vector<std::vector<std::uint8_t>>& images);
std::vector<std::uint8_t> qtexContainer(const std::vector<std::vector<std::uint8_t>>& blocks);

// Containers of imageCount 4x4 RGBA images whose texels all hold their image's index.
std::vector<std::uint8_t> dataTextureImage(std::uint32_t imageCount);
std::vector<std::uint8_t> qtexImage(std::uint32_t imageCount);

} // namespace TestSupport
