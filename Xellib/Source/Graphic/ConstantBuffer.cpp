#include "Xellib/Source/Graphic/ConstantBuffer.h"

namespace Xellib {

void ConstantBuffer::initialize(std::uint32_t size) {
    shadow_.assign(size, 0);
}

void ConstantBuffer::release() {
    shadow_.clear();
    shadow_.shrink_to_fit();
}

} // namespace Xellib
