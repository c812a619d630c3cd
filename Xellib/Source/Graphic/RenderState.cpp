#include "Xellib/Source/Graphic/RenderState.h"

namespace Xellib {

RenderState* RenderState::getInstance() {
    return &Xellib::Singleton<RenderState>::instance();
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
