#pragma once
// Glyph pictures rasterised from a real font: every printable ASCII character in a cell of a 16 x 8 grid
// of 32-texel cells on one 512 x 256 page (white, the coverage in alpha), and the glyph table whose
// texture rectangles are those cells. The drawn quads keep the layout of asciiFont (cell 32, advance
// 16); only the rectangles differ, and glyphAtlasCharacter reads a rectangle back as its character.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace TestSupport {

struct RasterisedFont {
    std::vector<std::uint8_t> table; // the glyph table (current format)
    std::vector<std::uint8_t> image; // the glyph image: a data-texture pack of one page
};

// The font file Debian's fonts-dejavu-core installs.
std::filesystem::path sampleFontFile();
// Throws std::runtime_error when the font cannot be read.
RasterisedFont rasterisedAsciiFont(const std::filesystem::path& fontFile, std::int16_t advance = 16);

// The character whose cell has this top-left texture coordinate, or 0 when none does.
std::uint32_t glyphAtlasCharacter(float left, float top);

} // namespace TestSupport
