#pragma once
// Font sets registered the way the boot registers them (glyph image and glyph table loaded through a
// file catalogue, then pushType), and the texts the font drawing put on the stand-in device.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Xellib/Source/Resource/FileCatalog.h"

class ID3D11DeviceContext;

namespace TestSupport {

// Keeps the catalogue the sets' images live in; create it inside a TempDir the test has entered.
class FontSets {
public:
    explicit FontSets(std::size_t capacity = 15);
    ~FontSets();
    // Writes the table and a one-page glyph image (pages more with imagePages) under GameData/Font and
    // registers the set under the name; false when pushType registered nothing.
    bool add(const std::string& name, const std::vector<std::uint8_t>& table, std::uint32_t imagePages = 1);
    CFileCatalog& catalog() { return _catalog; }

private:
    CFileCatalog _catalog;
};

struct DrawnText {
    std::uint32_t shader = 0; // four-character code
    std::size_t draw = 0;     // its place among the device's recorded draws
    std::string text;         // from the glyphs' texture rectangles; "?" for a quad naming nothing
    std::vector<float> x;     // left edge of each quad
    std::vector<float> y;     // top edge of each quad
    std::uint32_t vertices = 0;
    std::vector<std::uint8_t> bytes; // the drawn vertices

    // Field (0-2 position, 3-6 colour, 7-8 texture) of a quad's corner (0 top-left, 1 bottom-left,
    // 2 top-right, 3 bottom-right).
    float at(std::size_t quad, int corner, int field) const;
    std::size_t quads() const { return x.size(); }
};

// The font draws (FNT0, FNT1, FNTP) recorded from the first-th draw on, oldest first.
std::vector<DrawnText> fontDraws(ID3D11DeviceContext* context, std::size_t first = 0);
// The texts of those draws.
std::vector<std::string> drawnTexts(ID3D11DeviceContext* context, std::size_t first = 0);

// Registers the three font shaders (FNT0, FNT1, FNTP) with stand-in byte code.
void registerFontShaders();

} // namespace TestSupport
