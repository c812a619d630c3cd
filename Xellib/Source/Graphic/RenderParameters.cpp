#include "Xellib/Source/Graphic/RenderParameters.h"

namespace Xellib {

RenderParameters* RenderParameters::getInstance() {
    return &Xellib::Singleton<RenderParameters>::instance();
}

RenderParameters::~RenderParameters() = default;

void RenderParameters::reset() {
    ++_resetCount;
}

} // namespace Xellib
