#pragma once

#include "Xellib/Source/Graphic/TextureRecord.h"

#include <cstdint>
#include <memory>

namespace Xellib {

// The records of a container built from file data: in a block the caller supplies, or in its own.
struct TextureRecordArray {
    TextureRecord* records = nullptr;
    std::int32_t count = 0;
    std::unique_ptr<TextureRecord[]> ownedRecords;

    TextureRecord* prepare(std::uint32_t size, void* block) {
        if (block != nullptr) {
            return static_cast<TextureRecord*>(block);
        }
        ownedRecords = std::make_unique<TextureRecord[]>(size);
        return ownedRecords.get();
    }
    const TextureRecord* at(std::int32_t index) const {
        return index >= 0 && index < count ? &records[index] : nullptr;
    }
};

} // namespace Xellib
