/*
 * Supplies the base rewrite, which leaves both arguments alone for subclasses to override, and one
 * shared instance of it.
 */
#include "Xellib/Source/Graphic/Qmd/OverwriteShader.h"

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

OverwriteShader::~OverwriteShader() = default;

void OverwriteShader::rewrite(std::uint32_t&, std::uint32_t&) const {}

OverwriteShader* OverwriteShader::sharedDefault() {
    return &Singleton<OverwriteShader>::instance();
}

} // namespace Xellib
