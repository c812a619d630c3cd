/*
 * Turns a glyph table into the maps and metrics of one face, and finds the face that suits the
 * current text language. The constructor takes the figures and maps from the table at once, while
 * the glyph texture is fetched later through its handle. findFontSet builds a language-dependent
 * name, hashes it and asks the registry in FontResource.
 */
#include "Xellib/Source/Font/FontSet.h"

#include "Xellib/Source/Font/FontResource.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstdio>

namespace Xellib::Font {

namespace {

std::atomic<std::int32_t (*)()> g_languageSource{nullptr};

void resetFontSetForTesting() {
    g_languageSource.store(nullptr);
}
const SingletonResetRegistration g_resetFontSet(&resetFontSetForTesting);

} // namespace

FontSet::FontSet(const Xellib::Resource::Handle& texture, const IFontBinary& table)
    : _textureHandle(texture), _baseSize(table.getBaseSize()), _cellSize(table.getCellSize()),
      _lineHeight(table.getLineHeight()), _distanceField(table.isDistanceField() ? 1 : 0),
      _glyphs(table.createGlyphMap()), _pictures(table.createPictureMap()) {
    std::uint32_t size = 0;
    // Without a pack _pictureTexture stays null, so users of pictureTexture() have to test it.
    if (const std::uint8_t* pack = table.getPictureTexture(&size)) {
        auto pictures = std::make_unique<DataTexture>();
        pictures->construct(pack, size, nullptr);
        _pictureTexture = std::move(pictures);
    }
}

FontSet::~FontSet() = default;

const PictureInfo* FontSet::findPicture(std::uint32_t nameHash) const {
    const auto found = _pictures.find(nameHash);
    return found != _pictures.end() && !found->second.empty() ? &found->second.front() : nullptr;
}

const Texture* FontSet::resolveTexture() const {
    if (const Texture* resolved = texture()) {
        return resolved;
    }
    if (!_textureHandle.isLoaded()) {
        return nullptr;
    }
    const Texture* resolved = _textureHandle.get();
    // Stored with release order to match the acquire load in texture(): a thread that reads the
    // pointer there also sees what was written to the texture before this store. Later calls no
    // longer ask the handle.
    _texture.store(resolved, std::memory_order_release);
    return resolved;
}

bool isAnyFontSetLoaded() {
    return Resource::getNumOfTypes() > 0;
}

void findFontSet(const FontSet*& result, const char* name) {
    const std::int32_t code = textLanguageCode();
    std::uint32_t hash = 0;
    if (code == 0) {
        hash = name != nullptr ? hashName(name) : 0;
    } else {
        char localized[64]; // one per call: the Update and drawing threads look sets up at once
        // Name "abc" with code 1 becomes "abc_1". snprintf keeps at most 63 characters, so name
        // and suffix together have to fit in that.
        std::snprintf(localized, sizeof localized, "%s_%d", name != nullptr ? name : "(null)", code);
        hash = hashName(localized);
    }
    if (const FontSet* found = Resource::find(hash)) {
        result = found;
    }
}

void findFontSet(DrawParam& param, const char* name) {
    findFontSet(param.fontSet, name);
}

void setTextLanguageSource(std::int32_t (*source)()) {
    g_languageSource.store(source);
}

std::int32_t textLanguageCode() {
    std::int32_t (*source)() = g_languageSource.load();
    return source != nullptr ? source() : 0;
}

} // namespace Xellib::Font
