#include "Xellib/Source/Graphic/Render3D.h"

#include <mutex>

namespace Xellib {

Render3D* Render3D::getInstance() {
    static std::once_flag once;
    static Render3D* instance = nullptr;
    std::call_once(once, [] { instance = new Render3D(); });
    return instance;
}

Render3D::~Render3D() = default;

void Render3D::initialize() {
    initialized_ = true;
}

void Render3D::release() {
    initialized_ = false;
}

} // namespace Xellib
