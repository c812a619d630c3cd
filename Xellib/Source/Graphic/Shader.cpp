#include "Xellib/Source/Graphic/Shader.h"

#include <mutex>

namespace Xellib {

Shader* Shader::getInstance() {
    static std::once_flag once;
    static Shader* instance = nullptr;
    std::call_once(once, [] { instance = new Shader(); });
    return instance;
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
