#pragma once

#include "Xellib/Source/Graphic/TextureRecord.h"

#include <cstdint>

namespace Xellib {

// The implementation of the array-backed containers: the records (in a block the resource database
// supplied, or in one of the container's own) and the blocks the container owns.
struct TextureRecordArray {
    TextureRecord* records = nullptr;
    std::int32_t count = 0;
    void* ownedBlocks[2] = {nullptr, nullptr};

    TextureRecordArray() = default;
    TextureRecordArray(const TextureRecordArray&) = delete;
    TextureRecordArray& operator=(const TextureRecordArray&) = delete;
    ~TextureRecordArray();

    // count records with their defaults, in block or, without one, in an owned block of the memory
    // registry under the given tag. False when no block could be had.
    bool prepare(std::uint32_t recordCount, void* block, const char* function, std::int32_t line);
    const TextureRecord* at(std::int32_t index) const {
        return index >= 0 && index < count ? &records[index] : nullptr;
    }
    // Binds nothing for an index outside the records.
    void bind(std::int32_t index, std::int32_t slot) const;
    // Releases every record's device objects and frees the owned blocks.
    void release();
};

} // namespace Xellib
