#include "Xellib/Source/Graphic/Render2D.h"

#include "Xellib/Source/Graphic/RenderState.h"

#include <algorithm>

namespace Xellib {

Render2D* Render2D::getInstance() {
    return &Xellib::Singleton<Render2D>::instance();
}

Render2D::~Render2D() = default;

void Render2D::initialize() {
    _initialized = true;
}

void Render2D::release() {
    _initialized = false;
}

void Render2D::setColor(const float color[4]) {
    std::copy(color, color + 4, _color);
}

void Render2D::draw(const void* vertices, std::int32_t count, std::int32_t kind, std::int32_t topology,
                    std::uint32_t shaderCode) {
    static constexpr std::int32_t kVertexBytes[3] = {12, 28, 36};
    if (count < 1 || kind < 0 || kind > 2) {
        return;
    }
    RenderState::getInstance()->apply();
    const auto* bytes = static_cast<const unsigned char*>(vertices);
    _lastDraw.vertices.assign(bytes, bytes + count * kVertexBytes[kind]);
    _lastDraw.count = count;
    _lastDraw.kind = kind;
    _lastDraw.topology = topology;
    _lastDraw.shaderCode = shaderCode;
    std::copy(_color, _color + 4, _lastDraw.color);
    ++_drawCount;
}

} // namespace Xellib
