#include "Xellib/Source/Graphic/PostEffectManager.h"

namespace Xellib {

PostEffectManager* PostEffectManager::getInstance() {
    return &Xellib::Singleton<PostEffectManager>::instance();
}

PostEffectManager::~PostEffectManager() = default;

void PostEffectManager::build() {
    _built = true;
}

void PostEffectManager::shutdown() {
    _built = false;
    _frameOpen = false;
}

void PostEffectManager::update(float) {}

void PostEffectManager::beginFrame() {
    _frameOpen = true;
}

void PostEffectManager::finishFrame(const FinishOptions&) {
    _frameOpen = false;
}

void PostEffectManager::requestResize(std::int32_t width, std::int32_t height) {
    _requestedWidth.store(width, std::memory_order_relaxed);
    _requestedHeight.store(height, std::memory_order_relaxed);
}

} // namespace Xellib
