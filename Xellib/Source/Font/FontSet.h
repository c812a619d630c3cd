#pragma once

#include "Xellib/Source/Font/DrawParam.h"
#include "Xellib/Source/Font/FontBinary.h"
#include "Xellib/Source/Resource/Handle.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Xellib {
class DataTexture;
class Texture;
} // namespace Xellib

namespace Xellib::Font {

// One face of one language: the glyph image and the maps read out of its glyph table. Built once at
// boot by Resource::pushType and kept until exit. Read from the Update and drawing threads; only the
// texture is resolved later, by the first draw (drawing thread).
class FontSet {
public:
    // Reads everything the set needs out of the table; the picture pack, when there is one, becomes the
    // picture texture (throws Resource::CorruptImage when the pack does not hold together).
    FontSet(const Xellib::Resource::Handle& texture, const IFontBinary& table);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    std::int32_t getBaseSize() const { return _baseSize; }
    std::int32_t getCellSize() const { return _cellSize; }
    std::int32_t getLineHeight() const { return _lineHeight; }
    bool isDistanceField() const { return _distanceField != 0; }
    // Null when the character is not in the face.
    const GlyphInfo* findGlyph(std::uint32_t characterHash) const {
        const auto found = _glyphs.find(characterHash);
        return found != _glyphs.end() ? &found->second : nullptr;
    }
    const GlyphMap& glyphs() const { return _glyphs; }
    // The first record of a picture, null when the name hash is unknown.
    const PictureInfo* findPicture(std::uint32_t nameHash) const;
    const DataTexture* pictureTexture() const { return _pictureTexture.get(); }

    // The glyph image once loaded; asks the handle until it has (drawing thread).
    const Texture* resolveTexture() const;
    const Texture* texture() const { return _texture.load(std::memory_order_acquire); }

    // The distance-field inputs the set's text is drawn with unless a caller says otherwise.
    float bodyWidth() const { return _bodyWidth; }
    float outlineWidth() const { return _outlineWidth; }
    float blendRange() const { return _blendRange; }
    float edgeFactor() const { return _edgeFactor; }

private:
    Xellib::Resource::Handle _textureHandle;
    mutable std::atomic<const Texture*> _texture{nullptr};
    std::int32_t _baseSize;
    std::int32_t _cellSize;
    std::int32_t _lineHeight;
    std::uint8_t _distanceField;
    GlyphMap _glyphs;
    PictureMap _pictures;
    std::unique_ptr<DataTexture> _pictureTexture;
    float _bodyWidth = 1.5f;
    float _outlineWidth = 0.0f;
    float _blendRange = 0.2f;
    float _edgeFactor = 0.0f;
};

// Whether any set has been registered. Any thread.
bool isAnyFontSetLoaded();

// The set of that face for the current text language: the name itself for language 0, else
// "name_code". Found: its address goes into result; not found: result is left as it was, so callers
// clear it first. Update and drawing threads at once.
void findFontSet(const FontSet*& result, const char* name);
// The same into the parameters' font set.
void findFontSet(DrawParam& param, const char* name);

// The game's text-language code (0 Japanese, 1 English, 9 Korean, 10 and 11 Chinese); the game
// installs its reader at start-up, without one the code is 0.
void setTextLanguageSource(std::int32_t (*source)());
std::int32_t textLanguageCode();

} // namespace Xellib::Font
