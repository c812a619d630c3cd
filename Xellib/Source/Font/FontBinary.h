#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Xellib::Resource {
class Arena;
}

namespace Xellib::Font {

// One glyph as the layouts read it: where it lies on its page and how the pen places and passes it.
struct GlyphInfo {
    std::uint16_t page = 0;
    std::uint16_t halfWidth = 0; // 1 for a one-byte character
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float offsetX = 0.0f;
    float advanceX = 0.0f;
    float offsetY = 0.0f;
    float advanceY = 0.0f;
};

// One picture a "rep" tag can put in place of a character.
struct PictureInfo {
    std::uint32_t texture = 0;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

using GlyphMap = std::unordered_map<std::uint32_t, GlyphInfo>;
using PictureMap = std::unordered_map<std::uint32_t, std::vector<PictureInfo>>;

// The key of a character: its UTF-8 bytes packed with the first byte most significant, turned back into
// text (leading zero bytes dropped) and name-hashed.
std::uint32_t hashPackedCode(std::uint32_t code) noexcept;

// A glyph table read in place over its resident file image.
class IFontBinary {
public:
    virtual ~IFontBinary();
    virtual std::int32_t getGlyphCount() const = 0;
    virtual std::int32_t getBaseSize() const = 0;
    virtual std::int32_t getCellSize() const = 0;
    virtual std::int32_t getLineHeight() const = 0;
    virtual bool isDistanceField() const = 0;
    virtual GlyphMap createGlyphMap() const = 0;
    virtual PictureMap createPictureMap() const = 0;
    // The picture pack inside the image and its length, or null when the table has no pictures.
    virtual const std::uint8_t* getPictureTexture(std::uint32_t* size = nullptr) const = 0;

    // Checks the image against its own counts first: a table whose glyph records or picture block do
    // not fit makes nothing (null), as does a full heap. The first word's bit 31 picks FontBinary, else
    // CompatibleFontBinary; the object lives in the arena heap. Resource loader thread.
    static IFontBinary* create(const std::uint8_t* image, std::uint32_t size, Xellib::Resource::Arena& arena);
    // Destroys an object made by create and gives its block back.
    static void destroy(IFontBinary* object, Xellib::Resource::Arena& arena) noexcept;
};

// The borrowed file image; never copied, never freed here. Its length bounds the picture pack.
class FontBinaryData {
public:
    FontBinaryData(const std::uint8_t* image, std::uint32_t size) noexcept : _image(image), _size(size) {}
    const std::uint8_t* image() const noexcept { return _image; }
    std::uint32_t imageSize() const noexcept { return _size; }

protected:
    const std::uint8_t* _image;
    std::uint32_t _size;
};

// The current table: a 12-byte head, 32-byte glyph records and a picture block.
class FontBinary : public FontBinaryData, public IFontBinary {
public:
    using FontBinaryData::FontBinaryData;
    std::int32_t getGlyphCount() const override;
    std::int32_t getBaseSize() const override;
    std::int32_t getCellSize() const override;
    std::int32_t getLineHeight() const override;
    bool isDistanceField() const override;
    GlyphMap createGlyphMap() const override;
    PictureMap createPictureMap() const override;
    const std::uint8_t* getPictureTexture(std::uint32_t* size = nullptr) const override;

    // Null when the image is a valid table of this format, else what is wrong with it.
    static const char* check(const std::uint8_t* image, std::uint32_t size) noexcept;

private:
    const std::uint8_t* pictureBlock() const noexcept;
};

// The older table: a 16-byte head, 16-byte code ranges and 56-byte glyph records.
class CompatibleFontBinary : public FontBinaryData, public IFontBinary {
public:
    using FontBinaryData::FontBinaryData;
    std::int32_t getGlyphCount() const override;
    std::int32_t getBaseSize() const override;
    std::int32_t getCellSize() const override;
    std::int32_t getLineHeight() const override;
    bool isDistanceField() const override;
    GlyphMap createGlyphMap() const override;
    PictureMap createPictureMap() const override;
    const std::uint8_t* getPictureTexture(std::uint32_t* size = nullptr) const override;

    static const char* check(const std::uint8_t* image, std::uint32_t size) noexcept;
};

} // namespace Xellib::Font
