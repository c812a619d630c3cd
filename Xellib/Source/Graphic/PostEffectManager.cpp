#include "Xellib/Source/Graphic/PostEffectManager.h"

namespace Xellib {

PostEffectManager* PostEffectManager::getInstance() {
    return &Xellib::Singleton<PostEffectManager>::instance();
}

PostEffectManager::~PostEffectManager() = default;

void PostEffectManager::build() {
    built_ = true;
}

void PostEffectManager::shutdown() {
    built_ = false;
    frameOpen_ = false;
}

void PostEffectManager::update(float) {}

void PostEffectManager::beginFrame() {
    frameOpen_ = true;
}

void PostEffectManager::finishFrame(const FinishOptions&) {
    frameOpen_ = false;
}

void PostEffectManager::requestResize(std::int32_t width, std::int32_t height) {
    requestedWidth_.store(width, std::memory_order_relaxed);
    requestedHeight_.store(height, std::memory_order_relaxed);
}

} // namespace Xellib
