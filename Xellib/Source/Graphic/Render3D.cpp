/*
 * Draws 3D primitives with a constant block that persists between draws; callers edit it through
 * block() and draw uploads what it holds then.
 */
#include "Xellib/Source/Graphic/Render3D.h"

#include <algorithm>

namespace Xellib {

namespace {
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Render3D* Render3D::getInstance() {
    return &Xellib::Singleton<Render3D>::instance();
}

Render3D::Render3D() : ImmediateBatcher(sizeof(Block)) {
    initialize();
}

Render3D::~Render3D() = default;

void Render3D::initialize() {
    ImmediateBatcher::initialize();
    // Without matrices from the caller, vertices pass through both transforms unchanged. Calling
    // initialize again discards any set earlier.
    std::copy(kIdentity, kIdentity + 16, _block.viewProject);
    std::copy(kIdentity, kIdentity + 16, _block.world);
    std::fill(_block.color, _block.color + 4, 1.0f);
}

void Render3D::draw(const void* vertices, std::int32_t count, std::int32_t kind, std::int32_t topology,
                    std::uint32_t code) {
    drawWith(vertices, count, kind, topology, code, [&] { _constants.upload(&_block, 0, 0); });
}

} // namespace Xellib
