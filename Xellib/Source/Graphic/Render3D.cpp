#include "Xellib/Source/Graphic/Render3D.h"

namespace Xellib {

Render3D* Render3D::getInstance() {
    return &Xellib::Singleton<Render3D>::instance();
}

Render3D::~Render3D() = default;

void Render3D::initialize() {
    _initialized = true;
}

void Render3D::release() {
    _initialized = false;
}

} // namespace Xellib
