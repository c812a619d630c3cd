#include "Xellib/Source/Graphic/ConstantBuffer.h"

namespace Xellib {

void ConstantBuffer::initialize(std::uint32_t size) {
    _shadow.assign(size, 0);
}

void ConstantBuffer::release() {
    _shadow.clear();
    _shadow.shrink_to_fit();
}

} // namespace Xellib
