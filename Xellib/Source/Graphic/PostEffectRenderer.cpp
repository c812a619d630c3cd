#include "Xellib/Source/Graphic/PostEffectRenderer.h"

namespace Xellib {

PostEffectRenderer* PostEffectRenderer::getInstance() {
    return &Xellib::Singleton<PostEffectRenderer>::instance();
}

PostEffectRenderer::~PostEffectRenderer() = default;

void PostEffectRenderer::createBuffers() {
    hasBuffers_ = true;
}

void PostEffectRenderer::release() {
    hasBuffers_ = false;
}

} // namespace Xellib
