/*
 * Reads the header of a texture container and checks its offset table before anyone follows an
 * offset. Callers can then use imageOffset for indices below count.
 */
#include "Xellib/Source/Graphic/TextureContainerImage.h"

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <string>

namespace Xellib {

std::uint64_t TextureContainerImage::imageOffset(std::uint32_t index) const {
    // Summed in 64 bits: base 0xFFFFFFF0 plus offset 0x20 gives 0x100000010, where 32 bits would
    // wrap to 0x10 and pass the range check.
    return base + loadU32(image + tableAt + 4 * std::uint64_t{index});
}

TextureContainerImage readTextureContainer(const std::uint8_t* image, std::uint32_t size,
                                           const TextureContainerLayout& layout) {
    const std::string what = std::string("corrupt ") + layout.what + ": ";
    if (image == nullptr || size < layout.headerSize) {
        throw Resource::CorruptImage(what + "header cut short");
    }
    const TextureContainerImage c{image, loadU32(image + layout.baseAt), loadU32(image + layout.countAt),
                                  layout.tableAt};
    // Must precede the loop, which reads the table.
    if (!fitsInImage(layout.tableAt, 4 * std::uint64_t{c.count}, size)) {
        throw Resource::CorruptImage(what + "offset table outside the image");
    }
    for (std::uint32_t i = 0; i < c.count; ++i) {
        // Only the start is checked; at least one byte follows it.
        if (c.imageOffset(i) >= size) {
            throw Resource::CorruptImage(what + "image " + std::to_string(i) + " outside the container");
        }
    }
    return c;
}

} // namespace Xellib
