#include "Xellib/Source/Graphic/Render2D.h"

#include <mutex>

namespace Xellib {

Render2D* Render2D::getInstance() {
    static std::once_flag once;
    static Render2D* instance = nullptr;
    std::call_once(once, [] { instance = new Render2D(); });
    return instance;
}

Render2D::~Render2D() = default;

void Render2D::initialize() {
    initialized_ = true;
}

void Render2D::release() {
    initialized_ = false;
}

} // namespace Xellib
