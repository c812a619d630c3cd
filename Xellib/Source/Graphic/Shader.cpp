#include "Xellib/Source/Graphic/Shader.h"

namespace Xellib {

Shader* Shader::getInstance() {
    return &Xellib::Singleton<Shader>::instance();
}

Shader::~Shader() = default;

void Shader::initialize() {
    initialized_ = true;
}

void Shader::release() {
    initialized_ = false;
}

void Shader::clearCurrentIndexLists() {
    for (std::uint8_t& b : currentIndexLists_) {
        b = 0;
    }
}

} // namespace Xellib
