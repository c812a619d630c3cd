#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"

#include <algorithm>

#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/RenderState.h"

namespace Xellib::PostEffectPass {

void setPlainState() {
    RenderState::Description& pending = RenderState::getInstance()->pending();
    pending.blendEnable = 0;
    pending.depthEnable = 0;
    pending.cullMode = 0;
}

void setBlendState(std::int32_t preset) {
    RenderState::Description& pending = RenderState::getInstance()->pending();
    pending.blendEnable = 1;
    pending.blendMode = preset;
    pending.depthEnable = 0;
    pending.cullMode = 0;
}

void clampSampler(std::int32_t slot) {
    RenderState* state = RenderState::getInstance();
    RenderState::Sampler& sampler = state->pending().samplers.at(static_cast<std::size_t>(slot));
    sampler.addressU = 2;
    sampler.addressV = 2;
    sampler.addressW = 2;
    state->applySampler(slot, false);
}

void setFloat4(std::uint32_t nameHash, const float* values) {
    ConstantEngine::getInstance()->set(ConstantEngine::kFloat4, nameHash, values, 1);
}

void setFloat4Array(std::uint32_t nameHash, const float* values, std::uint32_t count) {
    ConstantEngine::getInstance()->set(ConstantEngine::kFloat4Array, nameHash, values, count);
}

void bindSourceAndTarget(const ColorTarget* source, const ColorTarget* destination) {
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    renderer->setTargets(nullptr, 0, nullptr);
    PostEffectRenderer::bindTexture(source, 0);
    renderer->bindTarget(destination, nullptr);
}

void run(ShaderCode code, const ColorTarget* source, const ColorTarget* destination) {
    setPlainState();
    bindSourceAndTarget(source, destination);
    PostEffectRenderer::getInstance()->drawFullScreen(code);
}

void sizeTarget(RenderTarget& target, std::int32_t width, std::int32_t height) {
    target.setSize(static_cast<std::uint32_t>(std::max(width, 1)),
                   static_cast<std::uint32_t>(std::max(height, 1)));
}

void resizeTarget(RenderTarget& target, std::int32_t width, std::int32_t height) {
    target.resize(static_cast<std::uint32_t>(std::max(width, 1)),
                  static_cast<std::uint32_t>(std::max(height, 1)));
}

std::int32_t weighted(std::int32_t value, float weight) {
    return static_cast<std::int32_t>(static_cast<float>(value) * weight);
}

bool takeWeightedSize(std::int32_t& width, std::int32_t& height, std::int32_t screenWidth,
                      std::int32_t screenHeight, float weight) {
    const std::int32_t w = weighted(screenWidth, weight);
    const std::int32_t h = weighted(screenHeight, weight);
    if (w == width && h == height) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

} // namespace Xellib::PostEffectPass
