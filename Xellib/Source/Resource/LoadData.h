#pragma once

#include <cstdint>

// What a model or texture set of a data pack needs before it can be built: its image and its memory.
class CLoadData {
public:
    CLoadData() = default;
    CLoadData(const CLoadData&) = delete;
    CLoadData& operator=(const CLoadData&) = delete;
    virtual ~CLoadData();
    // Fills the record from the image; throws Xellib::Resource::CorruptImage when the image is cut short.
    virtual void Query(const std::uint8_t* image, std::uint32_t size) = 0;

    const std::uint8_t* image = nullptr;
    std::uint32_t workSize = 0;
    std::uint32_t deviceSize = 0;
    std::uint32_t workAlignment = 0;
    std::uint32_t deviceAlignment = 0;
    // Kept so the later build never reads past the file.
    std::uint32_t imageSize = 0;
};

// Sizes are summed in 64 bits; a result past 32 bits cannot describe a real block.
std::uint32_t roundUpSize(std::uint64_t size, std::uint32_t alignment);
