/*
 * Blurs an image in two one-dimensional passes, which cost far fewer samples than one pass over a
 * square. The blur method goes horizontally into the target held in Work and then vertically into
 * the caller's destination; either pass can also be run alone. Both go through blurPass, which
 * recomputes the weights from the current sigma, uploads the constants and draws. Work exists only
 * after setup, so until then setters are dropped, getters return defaults and passes do nothing.
 */
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GaussianBlur.h"

#include <cmath>

#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11GaussianBlur::Work {
    std::int32_t width = 0;
    std::int32_t height = 0;
    ShaderCode horizontal = shaderCode("GUSW");
    ShaderCode vertical = shaderCode("GUSH");
    // Overwritten by each pass; all zero until the first one has run.
    float weights[8] = {};
    float sigma = 5.0f;
    float passValue = 1.0f;
    ColorTarget target;
};

namespace {

// The Gaussian at the odd distances 1, 3, ... 15, normalised so the eight sum to one half (the shader
// samples both sides); the first weight takes up the rounding.
void computeWeights(float sigma, float (&out)[8]) {
    double w[8];
    double sum = 0.0;
    for (int i = 0; i < 8; ++i) {
        const double d = 2.0 * i + 1.0;
        w[i] = std::exp(-d * d * 0.5 / (static_cast<double>(sigma) * sigma));
        sum += w[i];
    }
    // With sigma 5 the raw values run from 0.980 at distance 1 to 0.011 at 15 and add up to about
    // 3.129, so s is about 6.258 and the weights run from 0.157 down to 0.0018.
    const double s = 2.0 * sum;
    double total = 0.0;
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<float>(w[i] / s);
        total += out[i];
    }
    out[0] = static_cast<float>(0.5 - total + out[0]);
}

} // namespace

Dx11GaussianBlur* Dx11GaussianBlur::getInstance() {
    return &Xellib::Singleton<Dx11GaussianBlur>::instance();
}

Dx11GaussianBlur::Dx11GaussianBlur() = default;
Dx11GaussianBlur::~Dx11GaussianBlur() = default;

void Dx11GaussianBlur::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
    PostEffectPass::sizeTarget(_work->target, width, height);
}

void Dx11GaussianBlur::release() {
    if (_work) {
        _work->target.release();
    }
}

void Dx11GaussianBlur::create() {
    if (!_work) {
        return;
    }
    _work->target.create();
    _created = 1;
    // The other effects here set only _created; this one also sets _enabled, so no separate switch
    // is needed before the passes can run.
    _enabled = 1;
}

void Dx11GaussianBlur::resize(std::int32_t width, std::int32_t height) {
    if (!_work) {
        return;
    }
    // The target is resized from the stored size after this call, not from the arguments, because
    // _weight also takes part in the size.
    if (PostEffectPass::takeWeightedSize(_work->width, _work->height, width, height, _weight)) {
        PostEffectPass::resizeTarget(_work->target, _work->width, _work->height);
    }
}

void Dx11GaussianBlur::setSigma(float sigma) {
    if (_work) {
        _work->sigma = sigma;
    }
}

float Dx11GaussianBlur::getSigma() const {
    return _work ? _work->sigma : 5.0f;
}

void Dx11GaussianBlur::setPassValue(float value) {
    if (_work) {
        _work->passValue = value;
    }
}

float Dx11GaussianBlur::getPassValue() const {
    return _work ? _work->passValue : 1.0f;
}

const float* Dx11GaussianBlur::getWeights() const {
    // Points into Work, so it is null before setup and dangles once another setup replaces Work.
    return _work ? _work->weights : nullptr;
}

std::int32_t Dx11GaussianBlur::getWidth() const {
    return _work ? _work->width : 0;
}

std::int32_t Dx11GaussianBlur::getHeight() const {
    return _work ? _work->height : 0;
}

namespace {

void blurPass(float sigma, float (&weights)[8], const float (&param)[4], ShaderCode code,
              const ColorTarget* source, const ColorTarget* destination) {
    // Done on every draw, so a new sigma takes effect at the next pass without any dirty flag.
    computeWeights(sigma, weights);
    PostEffectPass::setFloat4(hashName("PostEffectParam"), param);
    // The eight floats go up as two groups of four.
    PostEffectPass::setFloat4Array(hashName("Weight"), weights, 2);
    PostEffectPass::setPlainState();
    PostEffectPass::clampSampler(0);
    PostEffectPass::bindSourceAndTarget(source, destination);
    PostEffectRenderer::getInstance()->drawFullScreen(code);
}

} // namespace

void Dx11GaussianBlur::blurHorizontal(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    const float param[4] = {static_cast<float>(_work->width), static_cast<float>(_work->height),
                            _work->passValue, 0.0f};
    blurPass(_work->sigma, _work->weights, param, _work->horizontal, source, destination);
}

void Dx11GaussianBlur::blurVertical(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    const float param[4] = {static_cast<float>(_work->width), static_cast<float>(_work->height),
                            _work->passValue, 0.0f};
    blurPass(_work->sigma, _work->weights, param, _work->vertical, source, destination);
}

void Dx11GaussianBlur::blur(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    // The source is only read in the first pass and the destination only written in the second, so
    // the two are never bound together. Neither may be the internal target.
    blurHorizontal(source, &_work->target);
    blurVertical(&_work->target, destination);
}

} // namespace Xellib
