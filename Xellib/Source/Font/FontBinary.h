#pragma once

#include <cstdint>

namespace Xellib::Resource {
class Arena;
}

namespace Xellib::Font {

// A font image kept resident; the layout over it comes with the font system.
class FontBinary {
public:
    explicit FontBinary(const std::uint8_t* image) : _image(image) {}
    virtual ~FontBinary();
    virtual const char* getClassName() const { return "FontBinary"; }
    const std::uint8_t* image() const noexcept { return _image; }

    // FontBinary when the image's first signed word is negative, else CompatibleFontBinary; the record is
    // taken from the arena heap. Null when the heap is full or the image has no first word.
    static FontBinary* create(const std::uint8_t* image, std::uint32_t size, Resource::Arena& arena);

private:
    const std::uint8_t* _image;
};

class CompatibleFontBinary : public FontBinary {
public:
    using FontBinary::FontBinary;
    const char* getClassName() const override { return "CompatibleFontBinary"; }
};

} // namespace Xellib::Font
