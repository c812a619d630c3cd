#include "Xellib/Source/Font/FontBinary.h"

#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace Xellib::Font {

namespace {

constexpr std::uint32_t kHeadBytes = 12;
constexpr std::uint32_t kRecordBytes = 32;
constexpr std::uint32_t kPictureHeadBytes = 8;
constexpr std::uint32_t kPictureRecordBytes = 20;
// The smallest data-texture pack head: base offset, count and one word.
constexpr std::uint32_t kPackHeadBytes = 12;

constexpr std::uint32_t kOldHeadBytes = 16;
constexpr std::uint32_t kOldRangeBytes = 16;
constexpr std::uint32_t kOldRecordBytes = 56;

std::uint32_t glyphCountOf(const std::uint8_t* image) noexcept {
    return loadU32(image) & 0x7FFFFFFFu;
}

std::uint32_t pictureBlockOffset(const std::uint8_t* image) noexcept {
    return kHeadBytes + kRecordBytes * glyphCountOf(image);
}

// Both maps are filled without rehashing.
template <class Map> Map reservedMap(std::size_t count) {
    Map map(8);
    map.max_load_factor(1.0f);
    map.reserve(count);
    return map;
}

} // namespace

std::uint32_t hashPackedCode(std::uint32_t code) noexcept {
    char bytes[4];
    std::size_t length = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto b = static_cast<char>((code >> shift) & 0xFFu);
        if (length == 0 && b == 0) {
            continue;
        }
        bytes[length++] = b;
    }
    return hashName(std::string_view(bytes, length));
}

IFontBinary::~IFontBinary() = default;

IFontBinary* IFontBinary::create(const std::uint8_t* image, std::uint32_t size,
                                 Xellib::Resource::Arena& arena) {
    if (image == nullptr || size < 4) {
        return nullptr;
    }
    const bool current = loadI32(image) < 0;
    if ((current ? FontBinary::check(image, size) : CompatibleFontBinary::check(image, size)) != nullptr) {
        return nullptr;
    }
    static_assert(sizeof(FontBinary) == sizeof(CompatibleFontBinary));
    void* block = arena.allocate(sizeof(FontBinary));
    if (block == nullptr) {
        return nullptr;
    }
    if (current) {
        return new (block) FontBinary(image, size);
    }
    return new (block) CompatibleFontBinary(image, size);
}

void IFontBinary::destroy(IFontBinary* object, Xellib::Resource::Arena& arena) noexcept {
    if (object == nullptr) {
        return;
    }
    void* block = dynamic_cast<void*>(object);
    object->~IFontBinary();
    arena.deallocate(block);
}

// FontBinary ---------------------------------------------------------------------------------------

const char* FontBinary::check(const std::uint8_t* image, std::uint32_t size) noexcept {
    if (size < kHeadBytes) {
        return "head cut short";
    }
    const std::uint64_t recordsEnd = kHeadBytes + std::uint64_t{kRecordBytes} * glyphCountOf(image);
    if (recordsEnd > size) {
        return "glyph records outside the image";
    }
    if (!fitsInImage(recordsEnd, kPictureHeadBytes, size)) {
        return "picture block cut short";
    }
    const std::uint8_t* block = image + recordsEnd;
    const std::uint32_t entries = loadU32(block);
    if (entries == 0) {
        return nullptr;
    }
    if (!fitsInImage(recordsEnd + loadU32(block + 4), kPackHeadBytes, size)) {
        return "picture pack outside the image";
    }
    std::uint64_t at = recordsEnd + kPictureHeadBytes;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (!fitsInImage(at, 8, size)) {
            return "picture entry outside the image";
        }
        const std::uint32_t count = loadU32(image + at + 4);
        if (count == 0) {
            return "picture entry without records";
        }
        at += 8;
        if (!fitsInImage(at, std::uint64_t{count} * kPictureRecordBytes, size)) {
            return "picture records outside the image";
        }
        at += std::uint64_t{count} * kPictureRecordBytes;
    }
    return nullptr;
}

std::int32_t FontBinary::getGlyphCount() const {
    return static_cast<std::int32_t>(glyphCountOf(_image));
}

std::int32_t FontBinary::getBaseSize() const {
    return loadI16(_image + 4);
}

std::int32_t FontBinary::getCellSize() const {
    return loadI16(_image + 6);
}

std::int32_t FontBinary::getLineHeight() const {
    return loadI16(_image + 8);
}

bool FontBinary::isDistanceField() const {
    return _image[10] != 0;
}

GlyphMap FontBinary::createGlyphMap() const {
    const std::uint32_t count = glyphCountOf(_image);
    auto map = reservedMap<GlyphMap>(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = _image + kHeadBytes + kRecordBytes * i;
        const std::uint32_t code = loadU32(r);
        GlyphInfo glyph;
        glyph.page = loadU16(r + 28);
        glyph.halfWidth = code < 0x100 ? 1 : 0;
        glyph.left = loadF32(r + 12);
        glyph.top = loadF32(r + 16);
        glyph.right = loadF32(r + 20);
        glyph.bottom = loadF32(r + 24);
        glyph.offsetX = loadI16(r + 4);
        glyph.advanceX = loadI16(r + 8);
        glyph.offsetY = loadI16(r + 6);
        glyph.advanceY = loadI16(r + 10);
        map.emplace(hashPackedCode(code), glyph); // the first of two alike stays
    }
    return map;
}

const std::uint8_t* FontBinary::pictureBlock() const noexcept {
    return _image + pictureBlockOffset(_image);
}

PictureMap FontBinary::createPictureMap() const {
    const std::uint8_t* block = pictureBlock();
    const std::uint32_t entries = loadU32(block);
    auto map = reservedMap<PictureMap>(entries);
    const std::uint8_t* at = block + kPictureHeadBytes;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t name = loadU32(at);
        const std::uint32_t count = loadU32(at + 4);
        at += 8;
        std::vector<PictureInfo> pictures(count);
        for (PictureInfo& picture : pictures) {
            picture.texture = loadU32(at);
            picture.left = loadF32(at + 4);
            picture.top = loadF32(at + 8);
            picture.right = loadF32(at + 12);
            picture.bottom = loadF32(at + 16);
            at += kPictureRecordBytes;
        }
        map.emplace(name, std::move(pictures));
    }
    return map;
}

const std::uint8_t* FontBinary::getPictureTexture(std::uint32_t* size) const {
    const std::uint8_t* block = pictureBlock();
    if (loadU32(block) == 0) {
        return nullptr;
    }
    const std::uint32_t offset = pictureBlockOffset(_image) + loadU32(block + 4);
    if (size != nullptr) {
        *size = _size - offset;
    }
    return _image + offset;
}

// CompatibleFontBinary -----------------------------------------------------------------------------

const char* CompatibleFontBinary::check(const std::uint8_t* image, std::uint32_t size) noexcept {
    if (size < kOldHeadBytes) {
        return "head cut short";
    }
    const std::int32_t ranges = loadI32(image);
    const std::int32_t count = loadI32(image + 12);
    if (ranges < 0 || count < 0) {
        return "negative count";
    }
    const std::uint64_t end = kOldHeadBytes +
                              std::uint64_t{kOldRangeBytes} * static_cast<std::uint32_t>(ranges) +
                              std::uint64_t{kOldRecordBytes} * static_cast<std::uint32_t>(count);
    return end > size ? "glyph records outside the image" : nullptr;
}

std::int32_t CompatibleFontBinary::getGlyphCount() const {
    return loadI32(_image + 12);
}

std::int32_t CompatibleFontBinary::getBaseSize() const {
    return loadI32(_image + 4);
}

std::int32_t CompatibleFontBinary::getCellSize() const {
    return getBaseSize();
}

std::int32_t CompatibleFontBinary::getLineHeight() const {
    return loadI32(_image + 8);
}

bool CompatibleFontBinary::isDistanceField() const {
    return false;
}

GlyphMap CompatibleFontBinary::createGlyphMap() const {
    const auto count = static_cast<std::uint32_t>(getGlyphCount());
    const auto size = static_cast<float>(getBaseSize());
    auto map = reservedMap<GlyphMap>(count);
    const std::uint8_t* records = _image + kOldHeadBytes + kOldRangeBytes * loadU32(_image);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = records + kOldRecordBytes * i;
        const std::uint32_t code = loadU32(r + 4);
        const float a = loadF32(r + 12);
        const float b = loadF32(r + 44);
        const float c = loadF32(r + 48);
        const float d = loadF32(r + 52);
        GlyphInfo glyph;
        glyph.page = loadU16(r);
        glyph.halfWidth = code < 0x100 ? 1 : 0;
        glyph.left = loadF32(r + 28);
        glyph.top = loadF32(r + 36);
        glyph.right = loadF32(r + 32);
        glyph.bottom = loadF32(r + 40);
        // A glyph of no width keeps the offset's constant part instead of a division by zero.
        const float width = a + b + c;
        glyph.offsetX = width != 0.0f ? 1.5f - size / width * b : 1.5f;
        glyph.advanceX = std::max(8.0f, d + a + 1.0f);
        glyph.offsetY = 0.0f;
        glyph.advanceY = size;
        map.emplace(hashPackedCode(code), glyph);
    }
    return map;
}

PictureMap CompatibleFontBinary::createPictureMap() const {
    return reservedMap<PictureMap>(0);
}

const std::uint8_t* CompatibleFontBinary::getPictureTexture(std::uint32_t* size) const {
    if (size != nullptr) {
        *size = 0;
    }
    return nullptr;
}

} // namespace Xellib::Font
