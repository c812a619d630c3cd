#include "Xellib/Source/Graphic/PostEffectRenderer.h"

#include <mutex>

namespace Xellib {

PostEffectRenderer* PostEffectRenderer::getInstance() {
    static std::once_flag once;
    static PostEffectRenderer* instance = nullptr;
    std::call_once(once, [] { instance = new PostEffectRenderer(); });
    return instance;
}

PostEffectRenderer::~PostEffectRenderer() = default;

void PostEffectRenderer::createBuffers() {
    hasBuffers_ = true;
}

void PostEffectRenderer::release() {
    hasBuffers_ = false;
}

} // namespace Xellib
