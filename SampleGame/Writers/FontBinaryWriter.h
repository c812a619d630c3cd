#pragma once
// Glyph tables of both formats. Unless told otherwise each glyph's texture rectangle starts at its packed
// character code (left = code, top = 0, right = code + 1, bottom = 1), so a drawn quad names its character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// The UTF-8 bytes of one character packed with the first byte most significant ("A" is 0x41).
std::uint32_t packedCode(std::string_view character);
// The characters of a UTF-8 text, one string each.
std::vector<std::string> utf8Characters(std::string_view text);

struct GlyphSpec {
    std::uint32_t code = 0;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    std::int16_t advanceX = 16;
    std::int16_t advanceY = 16;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    std::uint16_t page = 0;
};

struct PictureSpec {
    std::uint32_t texture = 0;
    float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
};

// The current format: head, 32-byte glyph records and the picture block.
class FontBinaryWriter {
public:
    FontBinaryWriter& sizes(std::int16_t base, std::int16_t cell, std::int16_t lineHeight);
    FontBinaryWriter& distanceField(bool on);
    FontBinaryWriter& glyph(const GlyphSpec& spec);
    // One glyph per character of the text, each advancing by advance, on the page.
    FontBinaryWriter& glyphs(std::string_view text, std::int16_t advance, std::uint16_t page = 0);
    // A picture entry under the name's hash; the pictures need a pack.
    FontBinaryWriter& picture(std::string_view name, std::vector<PictureSpec> records);
    // The picture texture pack (a data-texture pack); without one and with pictures, a one-image pack.
    FontBinaryWriter& picturePack(std::vector<std::uint8_t> pack);
    // Bytes after the picture block head even with no entries.
    FontBinaryWriter& trailing(std::vector<std::uint8_t> bytes);
    std::vector<std::uint8_t> build() const;

private:
    std::int16_t _base = 32, _cell = 32, _lineHeight = 40;
    bool _distanceField = false;
    std::vector<GlyphSpec> _glyphs;
    std::vector<std::pair<std::string, std::vector<PictureSpec>>> _pictures;
    std::vector<std::uint8_t> _pack;
    std::vector<std::uint8_t> _trailing;
};

// A face holding every printable ASCII character with the given advance (texture rectangles naming
// them): base and cell 32, line height 40.
std::vector<std::uint8_t> asciiFont(std::int16_t advance = 16);

// The older format. Its 16-byte entries are code ranges (first, last, first record, record count).
struct CompatibleGlyphSpec {
    std::uint32_t code = 0;
    std::uint16_t page = 0;
    std::uint8_t flag = 0; // byte 10
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    float width = 16.0f, height = 16.0f;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

struct CodeRange {
    std::uint32_t first = 0, last = 0, index = 0, count = 0;
};

class CompatibleFontBinaryWriter {
public:
    CompatibleFontBinaryWriter& sizes(std::int32_t size, std::int32_t lineHeight);
    CompatibleFontBinaryWriter& range(const CodeRange& range);
    CompatibleFontBinaryWriter& glyph(const CompatibleGlyphSpec& spec);
    // One glyph per character with the texture rectangle naming it, and one range per character.
    CompatibleFontBinaryWriter& glyphs(std::string_view text, float width, std::uint16_t page = 0);
    std::vector<std::uint8_t> build() const;

private:
    std::int32_t _size = 16, _lineHeight = 20;
    std::vector<CodeRange> _ranges;
    std::vector<CompatibleGlyphSpec> _glyphs;
};

} // namespace TestSupport
