#include "Xellib/Source/Graphic/RenderParameters.h"

#include <mutex>

namespace Xellib {

RenderParameters* RenderParameters::getInstance() {
    static std::once_flag once;
    static RenderParameters* instance = nullptr;
    std::call_once(once, [] { instance = new RenderParameters(); });
    return instance;
}

RenderParameters::~RenderParameters() = default;

void RenderParameters::reset() {
    ++resetCount_;
}

} // namespace Xellib
