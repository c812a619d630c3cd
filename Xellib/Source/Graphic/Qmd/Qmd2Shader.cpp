#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"

namespace Xellib {

CQmd2Shader::CQmd2Shader() : _impl(new Impl()) {}

CQmd2Shader::~CQmd2Shader() {
    delete _impl;
}

const char* CQmd2Shader::getClassName() const {
    return "CQmd2Shader";
}

bool CQmd2Shader::bind(const void*, std::uint32_t, bool) {
    return isInUse();
}

void CQmd2Shader::setMeshConstants(const void*) {}

std::uint32_t CQmd2Shader::mapShaderId(std::uint32_t code) {
    return code;
}

void CQmd2Shader::setupState(std::uint32_t) {}
void CQmd2Shader::setupMaterial(std::uint32_t) {}
void CQmd2Shader::setupDrawState(std::uint32_t) {}
void CQmd2Shader::setupSampler(std::uint32_t) {}

} // namespace Xellib
