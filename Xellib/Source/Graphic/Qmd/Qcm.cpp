#include "Xellib/Source/Graphic/Qmd/Qcm.h"

namespace Xellib {

CQcm::~CQcm() = default;

void CQcm::construct(const std::uint8_t* image, std::uint32_t size, void* block) {
    _image = image;
    _block = block;
}

} // namespace Xellib
