#include "SampleGame/Writers/GlyphImageWriter.h"

#include "SampleGame/Writers/FontBinaryWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <memory>
#include <stdexcept>

namespace TestSupport {

namespace {

constexpr int kCell = 32;
constexpr int kColumns = 16;
constexpr int kRows = 8;
constexpr int kWidth = kCell * kColumns;
constexpr int kHeight = kCell * kRows;
constexpr std::uint32_t kFirst = 32;
constexpr std::uint32_t kLast = 126;
// The pixel size that gives the monospaced face an advance of about 16, and where its baseline sits in
// the cell.
constexpr int kPixelSize = 26;
constexpr int kBaseline = 25;

struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

} // namespace

std::filesystem::path sampleFontFile() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
}

RasterisedFont rasterisedAsciiFont(const std::filesystem::path& fontFile, std::int16_t advance) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        throw std::runtime_error("the font library does not start");
    }
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), fontFile.c_str(), 0, &rawFace) != 0) {
        throw std::runtime_error("cannot read the font " + fontFile.string() + " (fonts-dejavu-core)");
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(rawFace);
    FT_Set_Pixel_Sizes(face.get(), 0, kPixelSize);

    std::vector<std::uint8_t> texels(std::size_t(kWidth) * kHeight * 4, 0);
    for (std::size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = texels[i + 1] = texels[i + 2] = 255; // white; the alpha carries the glyph
    }
    FontBinaryWriter table;
    table.sizes(32, kCell, 40);
    for (std::uint32_t code = kFirst; code <= kLast; ++code) {
        const int column = int(code - kFirst) % kColumns;
        const int row = int(code - kFirst) / kColumns;
        if (FT_Load_Char(face.get(), code, FT_LOAD_RENDER) != 0) {
            throw std::runtime_error("the font has no character " + std::to_string(code));
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int originX = column * kCell + face->glyph->bitmap_left;
        const int originY = row * kCell + kBaseline - face->glyph->bitmap_top;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            for (unsigned x = 0; x < bitmap.width; ++x) {
                const int tx = originX + int(x);
                const int ty = originY + int(y);
                if (tx < column * kCell || tx >= (column + 1) * kCell || ty < row * kCell ||
                    ty >= (row + 1) * kCell) {
                    continue; // stays inside its own cell
                }
                texels[(std::size_t(ty) * kWidth + std::size_t(tx)) * 4 + 3] =
                    bitmap.buffer[std::ptrdiff_t(y) * bitmap.pitch + x];
            }
        }
        GlyphSpec glyph;
        glyph.code = code;
        glyph.advanceX = advance;
        glyph.advanceY = advance;
        glyph.left = float(column) / kColumns;
        glyph.top = float(row) / kRows;
        glyph.right = float(column + 1) / kColumns;
        glyph.bottom = float(row + 1) / kRows;
        table.glyph(glyph);
    }
    DdsSpec page;
    page.width = kWidth;
    page.height = kHeight;
    page.data = std::move(texels);
    return {table.build(), dataTexturePack({ddsImage(page)})};
}

std::uint32_t glyphAtlasCharacter(float left, float top) {
    const float column = left * kColumns;
    const float row = top * kRows;
    if (!(column >= 0.0f && row >= 0.0f) || column != std::floor(column) || row != std::floor(row) ||
        column >= kColumns || row >= kRows) {
        return 0;
    }
    const std::uint32_t code = kFirst + std::uint32_t(row) * kColumns + std::uint32_t(column);
    return code <= kLast ? code : 0;
}

} // namespace TestSupport
