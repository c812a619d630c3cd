#include "Xellib/Source/Graphic/PostEffectRenderer.h"

namespace Xellib {

PostEffectRenderer* PostEffectRenderer::getInstance() {
    return &Xellib::Singleton<PostEffectRenderer>::instance();
}

PostEffectRenderer::~PostEffectRenderer() = default;

void PostEffectRenderer::createBuffers() {
    _hasBuffers = true;
}

void PostEffectRenderer::release() {
    _hasBuffers = false;
}

} // namespace Xellib
