#include "Xellib/Source/Font/FontBinary.h"

#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <new>

namespace Xellib::Font {

FontBinary::~FontBinary() = default;

FontBinary* FontBinary::create(const std::uint8_t* image, std::uint32_t size, Resource::Arena& arena) {
    if (image == nullptr || size < 4) {
        return nullptr;
    }
    static_assert(sizeof(FontBinary) == sizeof(CompatibleFontBinary));
    void* record = arena.allocate(sizeof(FontBinary));
    if (record == nullptr) {
        return nullptr;
    }
    if (loadI32(image) < 0) {
        return new (record) FontBinary(image);
    }
    return new (record) CompatibleFontBinary(image);
}

} // namespace Xellib::Font
