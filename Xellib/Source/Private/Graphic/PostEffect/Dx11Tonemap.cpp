#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Tonemap.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "Xellib/Source/Graphic/Dx11CpuMappableRenderTarget.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11Tonemap::Work {
    std::uint8_t flag = 0; // not read
    std::int32_t width = 0;
    std::int32_t height = 0;
    float targetExposure = 0.8f;
    std::atomic<float> currentExposure{0.0f};
    float valueB = 0.69f;
    float valueC = 0.5f;
    float valueD = 1.5f;
    float valueE = 15.0f; // not read
    // Created, released and resized with the effect; the passes never draw into them.
    std::array<Dx11CpuMappableRenderTarget, 4> mappable;
};

Dx11Tonemap* Dx11Tonemap::getInstance() {
    return &Xellib::Singleton<Dx11Tonemap>::instance();
}

Dx11Tonemap::Dx11Tonemap() = default;
Dx11Tonemap::~Dx11Tonemap() = default;

void Dx11Tonemap::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
    for (Dx11CpuMappableRenderTarget& target : _work->mappable) {
        PostEffectPass::sizeTarget(target, width, height);
    }
}

void Dx11Tonemap::release() {
    if (_work) {
        for (Dx11CpuMappableRenderTarget& target : _work->mappable) {
            target.release();
        }
    }
}

void Dx11Tonemap::create() {
    if (!_work) {
        return;
    }
    for (Dx11CpuMappableRenderTarget& target : _work->mappable) {
        target.create();
    }
    _created = 1;
}

void Dx11Tonemap::resize(std::int32_t width, std::int32_t height) {
    if (!_work || (width == _work->width && height == _work->height)) {
        return;
    }
    release();
    _work->width = width;
    _work->height = height;
    for (Dx11CpuMappableRenderTarget& target : _work->mappable) {
        PostEffectPass::sizeTarget(target, width, height);
        target.create();
    }
}

void Dx11Tonemap::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    const float param[4] = {_work->currentExposure.load(std::memory_order_relaxed), _work->valueB,
                            std::min(std::max(1.0f - _work->valueC, 0.0f), 1.0f), _work->valueD};
    PostEffectPass::setFloat4(hashName("PostEffectParam"), param);
    PostEffectPass::run(shaderCode("TONE"), source, destination);
}

float Dx11Tonemap::getTargetExposure() const {
    return _work ? _work->targetExposure : 0.8f;
}

float Dx11Tonemap::getCurrentExposure() const {
    return _work ? _work->currentExposure.load(std::memory_order_relaxed) : 0.0f;
}

void Dx11Tonemap::adapt() {
    if (!_work) {
        return;
    }
    const float current = _work->currentExposure.load(std::memory_order_relaxed);
    _work->currentExposure.store(current + (_work->targetExposure - current) * 0.01f,
                                 std::memory_order_relaxed);
}

void Dx11Tonemap::setValues(float b, float c, float d) {
    if (_work) {
        _work->valueB = b;
        _work->valueC = c;
        _work->valueD = d;
    }
}

} // namespace Xellib
