#include "tests/support/TextureImageWriter.h"

#include "tests/support/ByteWriter.h"

namespace TestSupport {

std::vector<std::uint8_t> dataTextureImage(std::uint32_t imageCount) {
    ByteWriter out;
    const std::uint32_t headerSize = 12 + 4 * imageCount;
    out.u32(headerSize);
    out.u32(imageCount);
    out.u32(0);
    for (std::uint32_t i = 0; i < imageCount; ++i) {
        out.u32(16 * i);
    }
    for (std::uint32_t i = 0; i < imageCount; ++i) {
        out.u32(0x20534444);
        out.u32(i);
        out.zeros(8);
    }
    return out.bytes();
}

std::vector<std::uint8_t> qtexImage(std::uint32_t imageCount) {
    ByteWriter out;
    out.raw(std::string_view("QTEX"));
    out.u32(0);
    out.u32(imageCount);
    out.u32(0);
    const std::size_t offsets = out.zeros(4 * imageCount);
    for (std::uint32_t i = 0; i < imageCount; ++i) {
        out.patchU32(offsets + 4 * i, static_cast<std::uint32_t>(out.size()));
        out.u32(i);
        out.zeros(12);
    }
    return out.bytes();
}

} // namespace TestSupport
