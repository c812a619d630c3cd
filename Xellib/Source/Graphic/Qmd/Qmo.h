#pragma once

#include <cstdint>

namespace Xellib {

// A qmo motion. Least form: until the motion format is built, it records its image and working block.
class CQmo {
public:
    CQmo() = default;
    virtual ~CQmo();

    static std::uint32_t computeImageSize(const std::uint8_t* image, std::uint32_t size) { return 16; }
    virtual void construct(const std::uint8_t* image, std::uint32_t size, void* block);

    const std::uint8_t* image() const noexcept { return _image; }
    void* block() const noexcept { return _block; }

private:
    const std::uint8_t* _image = nullptr;
    void* _block = nullptr;
};

// Expands every key into one matrix per node per frame. Least form like its base.
class QmoExpand : public CQmo {
public:
    ~QmoExpand() override;
};

} // namespace Xellib
