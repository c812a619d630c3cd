#include "Xellib/Source/Graphic/RenderTarget.h"

namespace Xellib {

RenderTarget::~RenderTarget() = default;
const char* RenderTarget::getClassName() const {
    return "RenderTarget";
}
void RenderTarget::setFormat(std::uint32_t) {}
void RenderTarget::setSize(std::uint32_t, std::uint32_t) {}
void RenderTarget::release() {}
std::int32_t RenderTarget::create() {
    return 0;
}

void RenderTarget::resize(std::uint32_t width, std::uint32_t height) {
    release();
    setSize(width, height);
    create();
}

} // namespace Xellib
