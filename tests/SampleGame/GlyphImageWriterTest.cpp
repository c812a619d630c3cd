#include "SampleGame/Writers/GlyphImageWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWidth = 512;
constexpr std::size_t kHeight = 256;

// Covered texels of a glyph's 32-texel cell, from the page at the end of the image.
std::vector<std::uint8_t> cellCoverage(const TestSupport::RasterisedFont& font, float left, float top) {
    const std::size_t page = font.image.size() - kWidth * kHeight * 4;
    const auto x0 = static_cast<std::size_t>(left * kWidth);
    const auto y0 = static_cast<std::size_t>(top * kHeight);
    std::vector<std::uint8_t> out;
    for (std::size_t y = y0; y < y0 + 32; ++y) {
        for (std::size_t x = x0; x < x0 + 32; ++x) {
            out.push_back(font.image[page + (y * kWidth + x) * 4 + 3]);
        }
    }
    return out;
}

std::size_t covered(const std::vector<std::uint8_t>& cell) {
    std::size_t n = 0;
    for (std::uint8_t a : cell) {
        n += a > 128 ? 1 : 0;
    }
    return n;
}

TEST(GlyphImageWriter, EveryPrintableCharacterHasItsOwnReadableCell) {
    const TestSupport::RasterisedFont font = TestSupport::rasterisedAsciiFont(TestSupport::sampleFontFile());
    const std::vector<std::uint8_t>& t = font.table;
    std::uint32_t count = 0;
    std::memcpy(&count, t.data(), 4);
    count &= 0x7fffffffu;
    ASSERT_EQ(count, 95u);
    std::vector<std::vector<std::uint8_t>> cells;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* record = t.data() + 12 + 32 * i;
        std::uint32_t code = 0;
        float left = 0, top = 0, right = 0, bottom = 0;
        std::memcpy(&code, record, 4);
        std::memcpy(&left, record + 12, 4);
        std::memcpy(&top, record + 16, 4);
        std::memcpy(&right, record + 20, 4);
        std::memcpy(&bottom, record + 24, 4);
        EXPECT_EQ(TestSupport::glyphAtlasCharacter(left, top), code);
        EXPECT_FLOAT_EQ((right - left) * kWidth, 32.0f);
        EXPECT_FLOAT_EQ((bottom - top) * kHeight, 32.0f);
        cells.push_back(cellCoverage(font, left, top));
        const std::string what(1, static_cast<char>(code));
        if (code == ' ') {
            EXPECT_EQ(covered(cells.back()), 0u);
        } else {
            EXPECT_GT(covered(cells.back()), 5u) << what;
        }
    }
    // Characters a reader must tell apart have different pictures.
    const auto cellOf = [&cells](char c) { return cells[static_cast<std::size_t>(c - ' ')]; };
    for (const auto& [a, b] : {std::pair{'O', '0'}, {'l', '1'}, {'I', 'l'}, {'8', 'B'}}) {
        EXPECT_NE(cellOf(a), cellOf(b)) << a << b;
    }
    // Rectangles of no cell read as nothing.
    EXPECT_EQ(TestSupport::glyphAtlasCharacter(0.5f / 16, 0.0f), 0u);
    EXPECT_EQ(TestSupport::glyphAtlasCharacter(0.0f, 7.0f / 8), 0u);
    EXPECT_THROW(TestSupport::rasterisedAsciiFont("/nonexistent.ttf"), std::runtime_error);
}

} // namespace
