#include "Xellib/Source/Graphic/Shader.h"

namespace Xellib {

Shader* Shader::getInstance() {
    return &Xellib::Singleton<Shader>::instance();
}

Shader::~Shader() = default;

void Shader::initialize() {
    _initialized = true;
}

void Shader::release() {
    _initialized = false;
}

void Shader::clearCurrentIndexLists() {
    for (std::uint8_t& b : _currentIndexLists) {
        b = 0;
    }
}

} // namespace Xellib
