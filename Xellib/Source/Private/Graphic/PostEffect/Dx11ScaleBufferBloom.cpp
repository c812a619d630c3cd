/*
 * Builds a glow image from the source, blurs it down through a chain of ever smaller levels, and
 * combines all of them with the source in one last draw. Each level has two targets: a takes the
 * horizontal pass, b the vertical one, and b feeds the next level. Setup makes Work and sizes the
 * targets, create builds them, and resize goes through the same sizing code, so the level sizes
 * are worked out in one place. Release keeps Work, so create can follow it.
 */
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ScaleBufferBloom.h"

#include <array>

#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11ScaleBufferBloom::Work {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float weightX = 0.7f;
    float weightY = 1.0f;
    float weightZ = 10.0f;
    float weightW = 10.0f;
    float spareValue = 0.4f; // stored only
    struct Level {
        ColorTarget a;
        ColorTarget b;
    };
    std::array<Level, kLevels> levels;
    ColorTarget glow;

    // Uses the width and height already stored, so they must be set first. The divisors run from 2
    // to 64: 1920 by 1080 gives 960 by 540 at level 0 and, rounded down, 30 by 16 at level 5.
    // Sides below 64 would round to zero at the last level. The flag selects a first sizing or a
    // change to existing targets.
    void sizeAll(bool resize) {
        for (int k = 0; k < kLevels; ++k) {
            const std::int32_t w = width / (2 << k);
            const std::int32_t h = height / (2 << k);
            for (ColorTarget* t :
                 {&levels[static_cast<std::size_t>(k)].a, &levels[static_cast<std::size_t>(k)].b}) {
                resize ? PostEffectPass::resizeTarget(*t, w, h) : PostEffectPass::sizeTarget(*t, w, h);
            }
        }
        resize ? PostEffectPass::resizeTarget(glow, width, height)
               : PostEffectPass::sizeTarget(glow, width, height);
    }
};

Dx11ScaleBufferBloom* Dx11ScaleBufferBloom::getInstance() {
    return &Xellib::Singleton<Dx11ScaleBufferBloom>::instance();
}

Dx11ScaleBufferBloom::Dx11ScaleBufferBloom() = default;
Dx11ScaleBufferBloom::~Dx11ScaleBufferBloom() = default;

void Dx11ScaleBufferBloom::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
    _work->sizeAll(false);
}

void Dx11ScaleBufferBloom::release() {
    if (!_work) {
        return;
    }
    _work->glow.release();
    for (Work::Level& level : _work->levels) {
        level.a.release();
        level.b.release();
    }
}

void Dx11ScaleBufferBloom::create() {
    if (!_work) {
        return;
    }
    for (Work::Level& level : _work->levels) {
        level.a.create();
        level.b.create();
    }
    _work->glow.create();
    _created = 1;
}

void Dx11ScaleBufferBloom::resize(std::int32_t width, std::int32_t height) {
    if (!_work) {
        return;
    }
    // The stored size is what sizeAll reads, so this call has to come before it; when it returns
    // false the targets are left alone.
    if (PostEffectPass::takeWeightedSize(_work->width, _work->height, width, height, _weight)) {
        _work->sizeAll(true);
    }
}

void Dx11ScaleBufferBloom::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    Work& w = *_work;
    // The same four weights fill both groups of four in the array.
    const float weights[8] = {w.weightX, w.weightY, w.weightZ, w.weightW,
                              w.weightX, w.weightY, w.weightZ, w.weightW};
    PostEffectPass::setFloat4Array(hashName("Weight"), weights, 2);
    for (int slot = 0; slot < kLevels; ++slot) {
        PostEffectPass::clampSampler(slot);
    }
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    PostEffectPass::run(shaderCode("GLD0"), source, &w.glow);
    const ColorTarget* input = &w.glow;
    // The order matters: each level reads the b target of the level before it, and level 0 reads
    // the full-size glow. Blurring an already blurred, smaller image widens the glow without a
    // larger kernel.
    for (Work::Level& level : w.levels) {
        PostEffectPass::run(shaderCode("BLH0"), input, &level.a);
        PostEffectPass::run(shaderCode("BLV0"), &level.a, &level.b);
        input = &level.b;
    }
    PostEffectPass::bindSourceAndTarget(source, destination);
    // Only the b targets are combined, as they have had both passes. Level k goes to slot k + 1,
    // so the six take slots 1 to 6 and leave slot 0 alone.
    for (int k = 0; k < kLevels; ++k) {
        PostEffectRenderer::bindTexture(&w.levels[static_cast<std::size_t>(k)].b, k + 1);
    }
    renderer->drawFullScreen(shaderCode("SBB0"));
    // The next apply renders into these same b targets, and Direct3D 11 does not allow a texture
    // to be bound as input and output at once.
    for (int slot = 1; slot <= kLevels; ++slot) {
        renderer->unbindTexture(slot);
    }
}

const ColorTarget* Dx11ScaleBufferBloom::getLevel(int k, bool second) const {
    // Null before setup or for a level outside 0 to 5. The pointer leads into Work and lasts only
    // until the next setup.
    if (!_work || k < 0 || k >= kLevels) {
        return nullptr;
    }
    const Work::Level& level = _work->levels[static_cast<std::size_t>(k)];
    return second ? &level.b : &level.a;
}

// Writes a setter and getter pair for one field of Work. The setter is dropped before setup, and
// the getter then returns initial, which has to match the field's default in Work or the reported
// value would change when setup runs.
#define XEL_SBB_VALUE(Name, field, initial)                                                                  \
    void Dx11ScaleBufferBloom::set##Name(float value) {                                                      \
        if (_work) {                                                                                         \
            _work->field = value;                                                                            \
        }                                                                                                    \
    }                                                                                                        \
    float Dx11ScaleBufferBloom::get##Name() const {                                                          \
        return _work ? _work->field : initial;                                                               \
    }
XEL_SBB_VALUE(WeightX, weightX, 0.7f)
XEL_SBB_VALUE(SpareValue, spareValue, 0.4f)
XEL_SBB_VALUE(WeightY, weightY, 1.0f)
XEL_SBB_VALUE(WeightZ, weightZ, 10.0f)
XEL_SBB_VALUE(WeightW, weightW, 10.0f)
#undef XEL_SBB_VALUE

} // namespace Xellib
