#include "Xellib/Source/Graphic/Render2D.h"

#include "Xellib/Source/Graphic/RenderState.h"

#include <algorithm>

namespace Xellib {

Render2D* Render2D::getInstance() {
    return &Xellib::Singleton<Render2D>::instance();
}

Render2D::~Render2D() = default;

void Render2D::initialize() {
    initialized_ = true;
}

void Render2D::release() {
    initialized_ = false;
}

void Render2D::setColor(const float color[4]) { std::copy(color, color + 4, color_); }

void Render2D::draw(const void* vertices, std::int32_t count, std::int32_t kind, std::int32_t topology,
                    std::uint32_t shaderCode) {
    static constexpr std::int32_t kVertexBytes[3] = {12, 28, 36};
    if (count < 1 || kind < 0 || kind > 2) {
        return;
    }
    RenderState::getInstance()->apply();
    const auto* bytes = static_cast<const unsigned char*>(vertices);
    lastDraw_.vertices.assign(bytes, bytes + count * kVertexBytes[kind]);
    lastDraw_.count = count;
    lastDraw_.kind = kind;
    lastDraw_.topology = topology;
    lastDraw_.shaderCode = shaderCode;
    std::copy(color_, color_ + 4, lastDraw_.color);
    ++drawCount_;
}

} // namespace Xellib
