#include "Xellib/Source/Graphic/RenderState.h"

#include <mutex>

namespace Xellib {

RenderState* RenderState::getInstance() {
    static std::once_flag once;
    static RenderState* instance = nullptr;
    std::call_once(once, [] { instance = new RenderState(); });
    return instance;
}

RenderState::~RenderState() = default;

void RenderState::initialize() {
    pending_ = Description{};
    applied_ = Description{};
    initialized_ = true;
}

void RenderState::resetFrame() {
    pending_ = Description{};
    applied_ = Description{};
}

void RenderState::apply() {
    applied_ = pending_;
}

void RenderState::release() {
    initialized_ = false;
}

} // namespace Xellib
