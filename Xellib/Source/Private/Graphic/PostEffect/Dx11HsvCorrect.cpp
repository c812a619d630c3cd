/*
 * Draws the source into the destination through one shader pass that receives hue, saturation and
 * value as a constant. The three numbers live in Work, which setup creates afresh with defaults 0,
 * 1 and 1; setHsv before that is dropped, and the getters then report the same defaults. The
 * stored size does not enter the pass.
 */
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11HsvCorrect.h"

#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11HsvCorrect::Work {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float hue = 0.0f;
    float saturation = 1.0f;
    float value = 1.0f;
};

Dx11HsvCorrect* Dx11HsvCorrect::getInstance() {
    return &Xellib::Singleton<Dx11HsvCorrect>::instance();
}

Dx11HsvCorrect::Dx11HsvCorrect() = default;
Dx11HsvCorrect::~Dx11HsvCorrect() = default;

void Dx11HsvCorrect::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
}

// Nothing to free: Work holds plain numbers and no targets.
void Dx11HsvCorrect::release() {}

void Dx11HsvCorrect::create() {
    _created = 1;
}

void Dx11HsvCorrect::resize(std::int32_t width, std::int32_t height) {
    if (_work) {
        _work->width = width;
        _work->height = height;
    }
}

void Dx11HsvCorrect::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    // Must be uploaded before run, which draws with it; the fourth component is fixed at 1.
    const float color[4] = {_work->hue, _work->saturation, _work->value, 1.0f};
    PostEffectPass::setFloat4(hashName("Color"), color);
    PostEffectPass::run(shaderCode("HSCR"), source, destination);
}

void Dx11HsvCorrect::setHsv(float hue, float saturation, float value) {
    if (_work) {
        _work->hue = hue;
        _work->saturation = saturation;
        _work->value = value;
    }
}

float Dx11HsvCorrect::getHue() const {
    return _work ? _work->hue : 0.0f;
}

float Dx11HsvCorrect::getSaturation() const {
    return _work ? _work->saturation : 1.0f;
}

float Dx11HsvCorrect::getValue() const {
    return _work ? _work->value : 1.0f;
}

} // namespace Xellib
