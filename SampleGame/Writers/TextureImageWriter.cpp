#include "SampleGame/Writers/TextureImageWriter.h"

#include "SampleGame/Writers/ByteWriter.h"

#include <algorithm>

namespace TestSupport {

namespace {

std::uint32_t side(std::uint32_t value, std::uint32_t level) {
    return std::max(1u, level < 32 ? value >> level : 0u);
}

std::vector<std::uint8_t> counting(std::uint64_t size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    }
    return bytes;
}

constexpr std::uint32_t kDx10 = 0x30315844;

} // namespace

std::uint32_t ddsFourCc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

std::uint32_t DdsSpec::faces() const {
    if (caps2 == 0xFE00) {
        return 6;
    }
    return (flags & 4) != 0 && fourCc == kDx10 ? dx10ArraySize : 1;
}

std::uint64_t DdsSpec::dataSize() const {
    std::uint64_t total = 0;
    for (std::uint32_t level = 0; level < std::max(1u, mips); ++level) {
        const std::uint64_t w = (side(width, level) + blockSide - 1) / blockSide;
        const std::uint64_t h = (side(height, level) + blockSide - 1) / blockSide;
        const std::uint64_t slices = depth > 1 ? side(depth, level) : 1;
        total += w * h * elementBytes * slices;
    }
    return total * faces();
}

std::vector<std::uint8_t> ddsImage(const DdsSpec& spec) {
    ByteWriter out;
    out.u32(0x20534444); // "DDS "
    out.u32(124);
    out.u32(0);
    out.u32(spec.height);
    out.u32(spec.width);
    out.u32(0);
    out.u32(spec.depth);
    out.u32(spec.mips);
    out.zeros(44);
    out.u32(32);
    out.u32(spec.flags);
    out.u32(spec.fourCc);
    out.u32(spec.bitCount);
    for (std::uint32_t mask : spec.masks) {
        out.u32(mask);
    }
    out.u32(0); // caps
    out.u32(spec.caps2);
    out.zeros(12);
    if ((spec.flags & 4) != 0 && spec.fourCc == kDx10) {
        out.u32(spec.dx10Format);
        out.u32(3); // 2D
        out.u32(0);
        out.u32(spec.dx10ArraySize);
        out.u32(0);
    }
    out.raw(spec.data.empty() ? counting(spec.dataSize()) : spec.data);
    return out.bytes();
}

std::uint64_t QtexBlockSpec::dataSize() const {
    std::uint64_t slice = 0;
    for (std::uint32_t j = 0; j < std::max<std::uint32_t>(1, mips); ++j) {
        slice += j < 32 ? levelZero >> j : 0;
    }
    return slice * slices;
}

std::vector<std::uint8_t> qtexImageBlock(const QtexBlockSpec& spec) {
    ByteWriter out;
    out.u32(spec.format);
    out.u32(spec.width);
    out.u32(spec.height);
    out.u32(spec.pitch);
    out.u16(spec.mips);
    out.u16(spec.slices);
    out.u32(0);
    out.u32(spec.levelZero);
    out.u32(spec.flags);
    out.raw(spec.data.empty() ? counting(spec.dataSize()) : spec.data);
    return out.bytes();
}

std::vector<std::uint8_t> dataTexturePack(const std::vector<std::vector<std::uint8_t>>& images) {
    ByteWriter out;
    const auto count = static_cast<std::uint32_t>(images.size());
    const std::uint32_t base = 12 + 4 * count;
    out.u32(base);
    out.u32(count);
    out.u32(0);
    const std::size_t table = out.zeros(4 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
        out.align(4);
        out.patchU32(table + 4 * i, static_cast<std::uint32_t>(out.raw(images[i]) - base));
    }
    return out.bytes();
}

std::vector<std::uint8_t> qtexContainer(const std::vector<std::vector<std::uint8_t>>& blocks) {
    ByteWriter out;
    const auto count = static_cast<std::uint32_t>(blocks.size());
    const std::uint32_t base = 16 + 4 * count;
    out.raw(std::string_view("QTEX"));
    out.u32(0);
    out.u32(count);
    out.u32(base);
    const std::size_t table = out.zeros(4 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
        out.align(4);
        out.patchU32(table + 4 * i, static_cast<std::uint32_t>(out.raw(blocks[i]) - base));
    }
    return out.bytes();
}

std::vector<std::uint8_t> dataTextureImage(std::uint32_t imageCount) {
    std::vector<std::vector<std::uint8_t>> images;
    for (std::uint32_t i = 0; i < imageCount; ++i) {
        DdsSpec spec;
        spec.data.assign(64, static_cast<std::uint8_t>(i));
        images.push_back(ddsImage(spec));
    }
    return dataTexturePack(images);
}

std::vector<std::uint8_t> qtexImage(std::uint32_t imageCount) {
    std::vector<std::vector<std::uint8_t>> blocks;
    for (std::uint32_t i = 0; i < imageCount; ++i) {
        QtexBlockSpec spec;
        spec.data.assign(64, static_cast<std::uint8_t>(i));
        blocks.push_back(qtexImageBlock(spec));
    }
    return qtexContainer(blocks);
}

} // namespace TestSupport
