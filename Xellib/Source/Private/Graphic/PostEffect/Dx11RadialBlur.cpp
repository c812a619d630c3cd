/*
 * Blurs the frame around a centre in several passes, bouncing between two internal targets and
 * halving the strength from pass to pass. A call to start sets the strength and a decay rate;
 * decay then lowers the strength by the elapsed frames until it reaches zero and clears the
 * blurring flag. Those three values are atomic because two threads touch them, while the centre,
 * size and pass count are plain and belong to the drawing thread. Setup must come first, as it
 * makes Work and sizes the targets that create then builds.
 */
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11RadialBlur.h"

#include <algorithm>
#include <atomic>

#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/VectorMath.h"

namespace Xellib {

struct Dx11RadialBlur::Work {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Decayed on the Update thread, read and started on the drawing thread.
    std::atomic<bool> blurring{false};
    std::atomic<float> strength{0.0f};
    float centerX = 0.0f;
    float centerY = 0.0f;
    float unread0 = 0.0f;
    float unread1 = 1.0f;
    std::atomic<float> decayPerFrame{0.0f};
    float storedValue = 0.5f; // not read by the pass
    std::uint32_t passCount = 3;
    ColorTarget targets[2];
};

Dx11RadialBlur* Dx11RadialBlur::getInstance() {
    return &Xellib::Singleton<Dx11RadialBlur>::instance();
}

Dx11RadialBlur::Dx11RadialBlur() = default;
Dx11RadialBlur::~Dx11RadialBlur() = default;

void Dx11RadialBlur::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
    for (ColorTarget& target : _work->targets) {
        PostEffectPass::sizeTarget(target, width, height);
    }
}

void Dx11RadialBlur::release() {
    if (_work) {
        for (ColorTarget& target : _work->targets) {
            target.release();
        }
    }
}

void Dx11RadialBlur::create() {
    if (!_work) {
        return;
    }
    for (ColorTarget& target : _work->targets) {
        target.create();
    }
    _created = 1;
}

void Dx11RadialBlur::resize(std::int32_t width, std::int32_t height) {
    // An unchanged size returns early, so the targets are not rebuilt for nothing.
    if (!_work || (width == _work->width && height == _work->height)) {
        return;
    }
    _work->width = width;
    _work->height = height;
    for (ColorTarget& target : _work->targets) {
        PostEffectPass::resizeTarget(target, width, height);
    }
}

void Dx11RadialBlur::decay(float frames) {
    if (!_work || !_work->blurring.load(std::memory_order_relaxed)) {
        return;
    }
    const float strength = _work->strength.load(std::memory_order_relaxed) -
                           frames * _work->decayPerFrame.load(std::memory_order_relaxed);
    // With 0.01 left and a step of 0.02 the result is -0.01, so the strength is stored as exactly
    // 0 and the blur ends; a negative value never reaches the shader.
    if (strength > 0.0f) {
        _work->strength.store(strength, std::memory_order_relaxed);
        return;
    }
    _work->strength.store(0.0f, std::memory_order_relaxed);
    _work->blurring.store(false, std::memory_order_relaxed);
}

bool Dx11RadialBlur::isBlurring() const {
    return _work && _work->blurring.load(std::memory_order_relaxed);
}

void Dx11RadialBlur::setCenter(float x, float y) {
    if (!_work) {
        return;
    }
    const float w = static_cast<float>(_work->width);
    const float h = static_cast<float>(_work->height);
    // The centre is stored in pixels of the size at the time of the call. At a width of 1920, x =
    // 0.25 gives 480, while x = -1 is held at -384; the upper limit is 2304.
    _work->centerX = std::clamp(x * w, -0.2f * w, 1.2f * w);
    _work->centerY = std::clamp(y * h, -0.2f * h, 1.2f * h);
}

void Dx11RadialBlur::setCenterFromWorld(float x, float y, float z, const Camera* camera) {
    if (camera == nullptr) {
        return;
    }
    Vector4 projected;
    transformVector4(projected, camera->getViewProjection(), Vector4{x, y, z, 1.0f});
    // Dividing by w gives coordinates from -1 to 1, which are mapped to 0 to 1. The y term is
    // subtracted because projected y points up and screen y points down: y/w = 1 lands on 0, the
    // top edge.
    setCenter(0.5f + 0.5f * projected.x / projected.w, 0.5f - 0.5f * projected.y / projected.w);
}

void Dx11RadialBlur::start(float strength, float duration) {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // strengths; a blur already running then carries on unchanged.
    if (!_work || !(strength > 0.0f)) {
        return;
    }
    // A negative duration would make the blur grow for ever; at 0 it ends at the next decay.
    const float frames = duration > 0.0f ? duration : 0.0f;
    _work->strength.store(strength, std::memory_order_relaxed);
    // A strength of 0.6 over 30 frames loses 0.02 per frame, so decay(1) called 30 times uses it
    // up.
    _work->decayPerFrame.store(strength / frames, std::memory_order_relaxed);
    _work->blurring.store(true, std::memory_order_relaxed);
}

void Dx11RadialBlur::setStoredValue(float value) {
    if (_work) {
        _work->storedValue = value;
    }
}

void Dx11RadialBlur::setPassCount(std::uint32_t count) {
    // Smaller counts are ignored and the old one stays. With 0 the loop in apply would never write
    // the destination.
    if (_work && count >= 2) {
        _work->passCount = count;
    }
}

float Dx11RadialBlur::getStrength() const {
    return _work ? _work->strength.load(std::memory_order_relaxed) : 0.0f;
}

float Dx11RadialBlur::getCenterX() const {
    return _work ? _work->centerX : 0.0f;
}

float Dx11RadialBlur::getCenterY() const {
    return _work ? _work->centerY : 0.0f;
}

std::uint32_t Dx11RadialBlur::getPassCount() const {
    return _work ? _work->passCount : 3;
}

const ColorTarget* Dx11RadialBlur::getTarget(int index) const {
    // Any other index gives null instead of reading past the array.
    return _work && (index == 0 || index == 1) ? &_work->targets[index] : nullptr;
}

void Dx11RadialBlur::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    Work& w = *_work;
    PostEffectPass::setPlainState();
    // Loaded once, so a decay on the other thread cannot change the strength between passes. The
    // blurring flag is not tested here: callers can ask isBlurring, and the passes also run at
    // strength 0.
    float s = w.strength.load(std::memory_order_relaxed);
    const ColorTarget* input = source;
    for (std::uint32_t i = 0; i < w.passCount; ++i) {
        // The targets alternate so that no pass reads the one it writes. With three passes the
        // path is source, targets[1], targets[0], destination; with two it is source, targets[1],
        // destination.
        const ColorTarget* output = i + 1 == w.passCount ? destination : &w.targets[(i + 1) % 2];
        const float weight[8] = {w.centerX,
                                 w.centerY,
                                 1.0f / static_cast<float>(w.width),
                                 1.0f / static_cast<float>(w.height),
                                 s,
                                 0.0f,
                                 0.0f,
                                 0.0f};
        PostEffectPass::setFloat4Array(hashName("Weight"), weight, 2);
        PostEffectPass::bindSourceAndTarget(input, output);
        PostEffectRenderer::getInstance()->drawFullScreen(shaderCode("RDAL"));
        input = output;
        // A starting strength of 0.4 gives passes at 0.4, 0.2 and 0.1.
        s *= 0.5f;
    }
}

} // namespace Xellib
