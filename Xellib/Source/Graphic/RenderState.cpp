#include "Xellib/Source/Graphic/RenderState.h"

namespace Xellib {

RenderState* RenderState::getInstance() {
    return &Xellib::Singleton<RenderState>::instance();
}

RenderState::~RenderState() = default;

void RenderState::initialize() {
    _pending = Description{};
    _applied = Description{};
    _initialized = true;
}

void RenderState::resetFrame() {
    _pending = Description{};
    _applied = Description{};
}

void RenderState::apply() {
    _applied = _pending;
}

void RenderState::release() {
    _initialized = false;
}

} // namespace Xellib
