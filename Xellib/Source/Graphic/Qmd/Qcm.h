#pragma once

#include <cstdint>

namespace Xellib {

// A qcm camera motion. Least form: until the camera-motion format is built.
class CQcm {
public:
    CQcm() = default;
    virtual ~CQcm();

    static std::uint32_t computeImageSize(const std::uint8_t* image, std::uint32_t size) { return 16; }
    void construct(const std::uint8_t* image, std::uint32_t size, void* block);

    const std::uint8_t* image() const noexcept { return _image; }
    void* block() const noexcept { return _block; }

private:
    const std::uint8_t* _image = nullptr;
    void* _block = nullptr;
    float _extentW = 1.0f;
};

} // namespace Xellib
