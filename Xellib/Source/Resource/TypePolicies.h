#pragma once

#include "Xellib/Source/Resource/Policy.h"

#include <cstdint>
#include <vector>

namespace Xellib::Resource {

// The two policies a file catalogue adds to its system.
Policy dataPackPolicy();
Policy catPolicy();

// A "Qmv" motion variant: table of n record pointers, then the n records, in one working block.
struct QmvRecord {
    std::int32_t count = 0;
    std::int32_t recordSize = 0;
    void* block = nullptr;

    const std::uint8_t* record(std::int32_t index) const {
        return static_cast<std::uint8_t* const*>(block)[index];
    }
};
// Throws CorruptImage when the records do not fit the image.
void constructQmv(QmvRecord& record, const std::uint8_t* image, std::uint32_t size, void* block);

// Box records of the policies that keep the file bytes.
struct ImageBox {
    void* image = nullptr;
};
struct TextData {
    void* image = nullptr;
    std::uint64_t reserved = 0;
};

// Header-derived working-block sizes, in 64 bits; throw CorruptImage when the header does not fit.
std::uint64_t qmoExpandBlockSize(const std::uint8_t* image, std::uint32_t size);
std::uint64_t qmvBlockSize(const std::uint8_t* image, std::uint32_t size);

} // namespace Xellib::Resource
