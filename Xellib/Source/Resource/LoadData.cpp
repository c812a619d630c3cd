/*
 * Rounds load record sizes up to an alignment, refusing results that do not fit 32 bits.
 */
#include "Xellib/Source/Resource/LoadData.h"

#include "Xellib/Source/Resource/CorruptImage.h"

CLoadData::~CLoadData() = default;

std::uint32_t roundUpSize(std::uint64_t size, std::uint32_t alignment) {
    // With alignment 256, 256 stays 256 and 257 becomes 512; alignment must not be zero.
    const std::uint64_t rounded = (size + alignment - 1) / alignment * alignment;
    if (rounded > 0xFFFFFFFFu) {
        throw Xellib::Resource::CorruptImage("load record size does not fit 32 bits");
    }
    return static_cast<std::uint32_t>(rounded);
}
