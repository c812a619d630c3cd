/*
 * Manages the texture records behind a container, in a block from the caller or one allocated
 * here. prepare builds the records, bind looks one up and hands it to bindTextureRecord, and
 * release undoes prepare and leaves the array empty and reusable.
 */
#include "Xellib/Source/Graphic/TextureRecordArray.h"

#include "Xellib/Source/Graphic/Dx11Texture.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/System/Memory.h"

#include <new>
#include <string>

namespace Xellib {

TextureRecordArray::~TextureRecordArray() {
    release();
}

bool TextureRecordArray::prepare(std::uint32_t recordCount, void* block, const char* function,
                                 std::int32_t line) {
    // Drops earlier contents first, so a failed prepare leaves an empty array.
    release();
    if (recordCount == 0) {
        return true;
    }
    if (block == nullptr) {
        block = CpuMemAlign(16, sizeof(TextureRecord) * std::size_t{recordCount}, "Graphic\\Texture",
                            function, line);
        if (block == nullptr) {
            Resource::logResourceError(std::string(function) + ": no memory for " +
                                       std::to_string(recordCount) + " texture records");
            return false;
        }
        // Only a block allocated here is noted, so release never frees the caller's.
        ownedBlocks[0] = block;
    }
    records = static_cast<TextureRecord*>(block);
    for (std::uint32_t i = 0; i < recordCount; ++i) {
        // The block is raw memory, so each record is constructed in place to get its defaults.
        new (&records[i]) TextureRecord();
    }
    count = static_cast<std::int32_t>(recordCount);
    return true;
}

void TextureRecordArray::bind(std::int32_t index, std::int32_t slot) const {
    if (const TextureRecord* record = at(index)) {
        bindTextureRecord(*record, slot);
    }
}

void TextureRecordArray::release() {
    // Device objects go first, because the records naming them may sit in a block freed below.
    for (std::int32_t i = 0; i < count; ++i) {
        releaseTexture(records[i]);
    }
    records = nullptr;
    count = 0;
    for (void*& block : ownedBlocks) {
        if (block != nullptr) {
            MemFree(block);
            block = nullptr;
        }
    }
}

} // namespace Xellib
