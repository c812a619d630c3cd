/*
 * Draws 2D primitives through the shared drawWith, using one texture slot and a colour that
 * persists between draws.
 */
#include "Xellib/Source/Graphic/Render2D.h"

#include <algorithm>

namespace Xellib {

Render2D* Render2D::getInstance() {
    return &Xellib::Singleton<Render2D>::instance();
}

// 16 bytes is the size of the four-float colour.
Render2D::Render2D() : ImmediateBatcher(16) {
    initialize();
}

Render2D::~Render2D() = default;

void Render2D::setTexture(const Texture* texture, std::int32_t index) {
    TextureSlot& s = _slots[0];
    s.handle.release();
    s.texture = texture;
    s.index = index;
}

void Render2D::setColor(const float color[4]) {
    std::copy(color, color + 4, _color);
}

void Render2D::draw(const void* vertices, std::int32_t count, std::int32_t kind, std::int32_t topology,
                    std::uint32_t code) {
    drawWith(vertices, count, kind, topology, code, [&] {
        // Other kinds skip the upload, so setColor does not affect them.
        if (kind == 0) {
            _constants.upload(_color, 0, 0);
        }
    });
}

} // namespace Xellib
