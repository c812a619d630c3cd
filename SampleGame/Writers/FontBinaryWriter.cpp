#include "SampleGame/Writers/FontBinaryWriter.h"

#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/System/HashName.h"

namespace TestSupport {

std::uint32_t packedCode(std::string_view character) {
    std::uint32_t code = 0;
    for (char c : character.substr(0, 4)) {
        code = (code << 8) | static_cast<std::uint8_t>(c);
    }
    return code;
}

std::vector<std::string> utf8Characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, text.size() - i);
        out.emplace_back(text.substr(i, length));
        i += length;
    }
    return out;
}

FontBinaryWriter& FontBinaryWriter::sizes(std::int16_t base, std::int16_t cell, std::int16_t lineHeight) {
    _base = base;
    _cell = cell;
    _lineHeight = lineHeight;
    return *this;
}

FontBinaryWriter& FontBinaryWriter::distanceField(bool on) {
    _distanceField = on;
    return *this;
}

FontBinaryWriter& FontBinaryWriter::glyph(const GlyphSpec& spec) {
    _glyphs.push_back(spec);
    return *this;
}

FontBinaryWriter& FontBinaryWriter::glyphs(std::string_view text, std::int16_t advance, std::uint16_t page) {
    for (const std::string& character : utf8Characters(text)) {
        const std::uint32_t code = packedCode(character);
        GlyphSpec spec;
        spec.code = code;
        spec.advanceX = advance;
        spec.advanceY = advance;
        spec.left = static_cast<float>(code);
        spec.right = static_cast<float>(code) + 1.0f;
        spec.bottom = 1.0f;
        spec.page = page;
        _glyphs.push_back(spec);
    }
    return *this;
}

FontBinaryWriter& FontBinaryWriter::picture(std::string_view name, std::vector<PictureSpec> records) {
    _pictures.emplace_back(std::string(name), std::move(records));
    return *this;
}

FontBinaryWriter& FontBinaryWriter::picturePack(std::vector<std::uint8_t> pack) {
    _pack = std::move(pack);
    return *this;
}

FontBinaryWriter& FontBinaryWriter::trailing(std::vector<std::uint8_t> bytes) {
    _trailing = std::move(bytes);
    return *this;
}

std::vector<std::uint8_t> FontBinaryWriter::build() const {
    ByteWriter w;
    w.u32(0x80000000u | static_cast<std::uint32_t>(_glyphs.size()));
    w.i16(_base);
    w.i16(_cell);
    w.i16(_lineHeight);
    w.u8(_distanceField ? 1 : 0);
    w.u8(0);
    for (const GlyphSpec& g : _glyphs) {
        w.u32(g.code);
        w.i16(g.offsetX);
        w.i16(g.offsetY);
        w.i16(g.advanceX);
        w.i16(g.advanceY);
        w.f32(g.left);
        w.f32(g.top);
        w.f32(g.right);
        w.f32(g.bottom);
        w.u16(g.page);
        w.u16(0);
    }
    const std::size_t block = w.u32(static_cast<std::uint32_t>(_pictures.size()));
    const std::size_t packOffset = w.u32(0);
    for (const auto& [name, records] : _pictures) {
        w.u32(Xellib::hashName(name));
        w.u32(static_cast<std::uint32_t>(records.size()));
        for (const PictureSpec& r : records) {
            w.u32(r.texture);
            w.f32(r.left);
            w.f32(r.top);
            w.f32(r.right);
            w.f32(r.bottom);
        }
    }
    if (!_pictures.empty()) {
        w.align(4);
        w.patchU32(packOffset, static_cast<std::uint32_t>(w.size() - block));
        w.raw(_pack.empty() ? dataTextureImage(1) : _pack);
    } else {
        w.raw(_trailing);
    }
    return w.bytes();
}

std::vector<std::uint8_t> asciiFont(std::int16_t advance) {
    std::string printable;
    for (char c = 32; c < 127; ++c) {
        printable.push_back(c);
    }
    return FontBinaryWriter().sizes(32, 32, 40).glyphs(printable, advance).build();
}

CompatibleFontBinaryWriter& CompatibleFontBinaryWriter::sizes(std::int32_t size, std::int32_t lineHeight) {
    _size = size;
    _lineHeight = lineHeight;
    return *this;
}

CompatibleFontBinaryWriter& CompatibleFontBinaryWriter::range(const CodeRange& range) {
    _ranges.push_back(range);
    return *this;
}

CompatibleFontBinaryWriter& CompatibleFontBinaryWriter::glyph(const CompatibleGlyphSpec& spec) {
    _glyphs.push_back(spec);
    return *this;
}

CompatibleFontBinaryWriter& CompatibleFontBinaryWriter::glyphs(std::string_view text, float width,
                                                               std::uint16_t page) {
    for (const std::string& character : utf8Characters(text)) {
        const std::uint32_t code = packedCode(character);
        CompatibleGlyphSpec spec;
        spec.code = code;
        spec.page = page;
        spec.width = width;
        spec.height = static_cast<float>(_size);
        spec.left = static_cast<float>(code);
        spec.right = static_cast<float>(code) + 1.0f;
        spec.bottom = 1.0f;
        _ranges.push_back({code, code, static_cast<std::uint32_t>(_glyphs.size()), 1});
        _glyphs.push_back(spec);
    }
    return *this;
}

std::vector<std::uint8_t> CompatibleFontBinaryWriter::build() const {
    ByteWriter w;
    w.i32(static_cast<std::int32_t>(_ranges.size()));
    w.i32(_size);
    w.i32(_lineHeight);
    w.i32(static_cast<std::int32_t>(_glyphs.size()));
    for (const CodeRange& r : _ranges) {
        w.u32(r.first);
        w.u32(r.last);
        w.u32(r.index);
        w.u32(r.count);
    }
    for (const CompatibleGlyphSpec& g : _glyphs) {
        w.u16(g.page);
        w.u16(0);
        w.u32(g.code);
        w.u8(0);
        w.u8(0);
        w.u8(g.flag);
        w.u8(0);
        w.f32(g.a);
        w.u32(0);
        w.f32(g.width);
        w.f32(g.height);
        w.f32(g.left);
        w.f32(g.right);
        w.f32(g.top);
        w.f32(g.bottom);
        w.f32(g.b);
        w.f32(g.c);
        w.f32(g.d);
    }
    return w.bytes();
}

} // namespace TestSupport
