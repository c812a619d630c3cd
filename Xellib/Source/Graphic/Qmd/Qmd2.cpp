#include "Xellib/Source/Graphic/Qmd/Qmd2.h"

namespace Xellib {

CQmd2::CQmd2() : _impl(std::make_unique<Impl>()) {}

CQmd2::~CQmd2() = default;

std::uint32_t CQmd2::computeImageSize(const std::uint8_t* image, std::uint32_t size) {
    return 16;
}

void CQmd2::parseSections(const std::uint8_t* image, std::uint32_t size, Sections& out) {
    out = Sections{};
}

void CQmd2::construct(const std::uint8_t* image, std::uint32_t size, void* block, std::uint32_t flags) {
    _impl->image = image;
    _impl->imageSize = size;
    _impl->block = block;
}

} // namespace Xellib
