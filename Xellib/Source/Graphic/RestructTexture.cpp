#include "Xellib/Source/Graphic/RestructTexture.h"

#include "Xellib/Source/System/Memory.h"

#include <cstring>
#include <new>

namespace Xellib {

RestructTexture::~RestructTexture() {
    freeRecords();
}

void RestructTexture::freeRecords() {
    if (_records != nullptr) {
        MemFree(static_cast<void*>(_records));
    }
    _records = nullptr;
    _recordsAgain = nullptr;
    _count = 0;
}

void RestructTexture::construct(const Texture* source) {
    const std::int32_t count = source != nullptr ? source->getCount() : 0;
    allocate(count > 0 ? static_cast<std::uint32_t>(count) : 0, 384);
    for (std::int32_t i = 0; i < _count; ++i) {
        _records[i] = source->getRecord(i);
    }
}

void RestructTexture::allocateRecords(std::uint32_t count) {
    allocate(count, 400);
}

void RestructTexture::allocate(std::uint32_t count, std::int32_t line) {
    freeRecords();
    if (count == 0) {
        return;
    }
    void* block = CpuMemAlloc(sizeof(TextureRecord*) * std::size_t{count}, "Graphic\\Texture",
                              "Xellib::RestructTexture::Impl::construct", line);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    std::memset(block, 0, sizeof(TextureRecord*) * std::size_t{count});
    _records = static_cast<const TextureRecord**>(block);
    _recordsAgain = _records;
    _count = static_cast<std::int32_t>(count);
}

void RestructTexture::bind(std::int32_t index, std::int32_t slot) const {
    if (const TextureRecord* record = getRecord(index)) {
        bindTextureRecord(*record, slot);
    }
}

const TextureRecord* RestructTexture::getRecord(std::int32_t index) const {
    if (index < 0 || index >= _count) {
        return nullptr;
    }
    return _records[index];
}

const TextureRecord* RestructTexture::setRecord(std::int32_t index, const Texture* source,
                                                std::int32_t sourceIndex) {
    if (index < 0 || index >= _count || source == nullptr) {
        return nullptr;
    }
    _records[index] = source->getRecord(sourceIndex);
    return _records[index];
}

} // namespace Xellib
