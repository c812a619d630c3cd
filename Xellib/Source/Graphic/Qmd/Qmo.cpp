#include "Xellib/Source/Graphic/Qmd/Qmo.h"

namespace Xellib {

CQmo::~CQmo() {
    _image = nullptr;
    _block = nullptr;
}

void CQmo::construct(const std::uint8_t* image, std::uint32_t size, void* block) {
    _image = image;
    _block = block;
}

QmoExpand::~QmoExpand() = default;

} // namespace Xellib
