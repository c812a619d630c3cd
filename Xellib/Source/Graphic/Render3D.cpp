#include "Xellib/Source/Graphic/Render3D.h"

namespace Xellib {

Render3D* Render3D::getInstance() {
    return &Xellib::Singleton<Render3D>::instance();
}

Render3D::~Render3D() = default;

void Render3D::initialize() {
    initialized_ = true;
}

void Render3D::release() {
    initialized_ = false;
}

} // namespace Xellib
