/*
 * Runs the Direct3D 11 post effects on a recording stage and checks the passes they draw: shader
 * codes, constants, inputs and outputs. The effects are shared instances reached through
 * getInstance, so their settings and enabled flags live outside the fixture; ready() brings one to
 * a known size and empties the recording before the test draws. A test then calls apply or blur
 * with two full HD targets and compares the recorded views with those of the targets it expects.
 * Bloom and depth of field also draw with the Gaussian blur, so their tests set up that effect
 * too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Bloom.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ChromaticAberration.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ColorGrading.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11DepthOfField.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GammaCorrect.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GaussianBlur.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11LensDistortion.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11RadialBlur.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ScaleBufferBloom.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Tonemap.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/PostEffectStage.h"

namespace {

using TestSupport::PostEffectPassRecord;
using TestSupport::PostEffectStage;
using Float4 = std::array<float, 4>;
using Strings = std::vector<std::string>;

class PostEffects : public ::testing::Test {
protected:
    // Declared before the targets, so the stage is built first and destroyed last; the constructor
    // body can create the targets because the stage already exists by then.
    PostEffectStage stage;
    Xellib::ColorTarget source;
    Xellib::ColorTarget destination;

    PostEffects() {
        for (Xellib::ColorTarget* t : {&source, &destination}) {
            t->setSize(1920, 1080);
            t->create();
        }
    }
    // setup at full HD, create, switch on.
    template <class Effect> Effect* ready() {
        // The order matters: the size is given first, create builds on it, and only then is the
        // effect switched on.
        Effect* effect = Effect::getInstance();
        effect->setup(1920, 1080);
        effect->create();
        effect->setEnabled(true);
        // Cleared last, so the passes a test reads begin with its own calls. This also wipes
        // whatever another effect drew earlier in the same test.
        stage.clear();
        return effect;
    }
    // Targets are compared by the address of their view, so a pass matches only when it used that
    // very target, not one that merely has the same size.
    static ID3D11RenderTargetView* view(const Xellib::ColorTarget* t) { return PostEffectStage::view(t); }
    static ID3D11ShaderResourceView* input(const Xellib::RenderTarget* t) {
        return PostEffectStage::input(t);
    }
    // element picks one group of four floats in an array constant: for "Weight", element 0 is the
    // first four values and element 1 the next four.
    static Float4 float4(const PostEffectPassRecord& p, const char* name, int element = 0) {
        return PostEffectStage::float4(p, name, element);
    }
};

TEST_F(PostEffects, GaussianWeightsSumToOneHalfAndPassesCarryTheScaledSize) {
    auto* blur = ready<Xellib::Dx11GaussianBlur>();
    EXPECT_TRUE(blur->isEnabled()) << "switches itself on when created";
    // The weight is set before resize and blur so that both the table and the passes checked below
    // come from 0.5.
    blur->setWeight(0.5f);
    blur->resize(1920, 1080);
    blur->blur(&source, &destination);
    const auto passes = stage.passes();
    // Asserted rather than expected, because the lines below index both passes.
    ASSERT_EQ(stage.codes(), (Strings{"GUSW", "GUSH"}));
    // Each value is the first one times exp(-0.08 * i * (i + 1)). For i = 1 that is 0.15662 *
    // 0.8521 = 0.13346, and for i = 7 it is 0.15662 * 0.0113 = 0.00178.
    const float expected[8] = {0.15662f, 0.13346f, 0.09691f, 0.05997f,
                               0.03162f, 0.01421f, 0.00544f, 0.00178f};
    const float* w = blur->getWeights();
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(w[i], expected[i], 5e-6f) << i;
    }
    // The eight weights are one side of the curve; using each of them on both sides would add up
    // to 1.
    EXPECT_FLOAT_EQ(std::accumulate(w, w + 8, 0.0f), 0.5f);
    // The first two values are the source size times the 0.5 scale: 1920 becomes 960 and 1080
    // becomes 540.
    EXPECT_EQ(float4(passes[0], "PostEffectParam"), (Float4{960.0f, 540.0f, 1.0f, 0.0f}));
    EXPECT_EQ(float4(passes[0], "Weight", 1), (Float4{w[4], w[5], w[6], w[7]}));
    // Horizontal into the internal 960x540 target, vertical from it into the destination.
    EXPECT_EQ(passes[0].inputs[0], input(&source));
    EXPECT_NE(passes[1].inputs[0], nullptr);
    EXPECT_EQ(passes[1].output, view(&destination));
    // The first pass must not draw straight into the destination, since the second one reads its
    // result while writing there.
    EXPECT_NE(passes[0].output, passes[1].output);
    // The sampler is still bound after the last pass, so it can be read from the pipeline.
    // Clamping makes samples past the border repeat the edge texel instead of bringing in colour
    // from the opposite side.
    D3D11_SAMPLER_DESC sampler{};
    stage.context()->pipeline().ps.samplers[0]->GetDesc(&sampler);
    EXPECT_EQ(sampler.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);

    blur->setEnabled(false);
    stage.clear();
    blur->blur(&source, &destination);
    EXPECT_TRUE(stage.passes().empty()) << "nothing while inactive";
}

// Covers both paths of the bloom. The first half counts on the shared blur being inactive when the
// test starts, as readying the bloom does not switch it on.
TEST_F(PostEffects, BloomBrightPassBlursAndAddsOrCopiesWithoutTheBlur) {
    auto* bloom = ready<Xellib::Dx11Bloom>();
    bloom->apply(&source, &destination);
    ASSERT_EQ(stage.codes(), (Strings{"PECP"})) << "the blur is not active: a plain copy";
    EXPECT_EQ(stage.passes()[0].inputs[0], input(&source));
    EXPECT_EQ(stage.passes()[0].output, view(&destination));

    // Switches the blur on and also clears the stage, so the plain copy from the first half is not
    // counted below.
    ready<Xellib::Dx11GaussianBlur>();
    bloom->apply(&source, &destination);
    const auto passes = stage.passes();
    // The order is the method: HILM keeps the bright parts of the source, GUSW and GUSH blur them,
    // the first PECP copies the source unchanged, and the second PECP adds the blurred parts on
    // top.
    ASSERT_EQ(stage.codes(), (Strings{"HILM", "GUSW", "GUSH", "PECP", "PECP"}));
    EXPECT_EQ(float4(passes[0], "Color"), (Float4{0.95f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(passes[0].output, passes[2].output) << "bright parts in A, blurred back into A";
    EXPECT_EQ(float4(passes[3], "Color"), (Float4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(passes[3].inputs[0], input(&source));
    EXPECT_EQ(passes[4].output, view(&destination));
    D3D11_BLEND_DESC blend{};
    // The blend state comes from the last recorded draw, because apply switches blending off again
    // afterwards, as the final check shows.
    ASSERT_NE(stage.context()->draws().back().state.blendState, nullptr);
    stage.context()->draws().back().state.blendState->GetDesc(&blend);
    EXPECT_EQ(blend.RenderTarget[0].DestBlend, D3D11_BLEND_ONE) << "added over the copy";
    EXPECT_EQ(Xellib::RenderState::getInstance()->pending().blendEnable, 0);
}

TEST_F(PostEffects, ScaleBufferBloomHalvesSixLevelsAndComposesThemInOnePass) {
    auto* sbb = ready<Xellib::Dx11ScaleBufferBloom>();
    // Each level halves the one before it and drops the remainder: 135 / 2 = 67, 67 / 2 = 33, 33 /
    // 2 = 16.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{960, 540}, {480, 270}, {240, 135},
                                                             {120, 67},  {60, 33},   {30, 16}};
    for (int k = 0; k < 6; ++k) {
        // A level holds two targets, picked by the flag. The width is checked on one and the
        // height on the other.
        EXPECT_EQ(sbb->getLevel(k, false)->getWidth(), sizes[k].first) << k;
        EXPECT_EQ(sbb->getLevel(k, true)->getHeight(), sizes[k].second) << k;
    }
    sbb->apply(&source, &destination);
    const auto passes = stage.passes();
    // Fourteen is one GLD0 pass, two blur passes for each of six levels, and one composing pass.
    // Level 0 is therefore blurred in passes 1 and 2, and level 1 starts at pass 3.
    ASSERT_EQ(passes.size(), 14u);
    EXPECT_EQ(passes.front().code, "GLD0");
    EXPECT_EQ(passes.back().code, "SBB0");
    EXPECT_EQ(float4(passes[0], "Weight", 1), (Float4{0.7f, 1.0f, 10.0f, 10.0f}));
    EXPECT_EQ(passes[3].inputs[0], input(sbb->getLevel(0, true))) << "level 1 blurs level 0's B";
    for (int k = 0; k < 6; ++k) {
        // Level k sits in slot k + 1 of the composing pass, which leaves slot 0 out of the levels.
        EXPECT_EQ(passes.back().inputs[static_cast<std::size_t>(k + 1)], input(sbb->getLevel(k, true))) << k;
    }
    EXPECT_EQ(passes.back().output, view(&destination));
    // Direct3D 11 does not let a texture stay bound as a shader input while it is a render target,
    // and these levels are drawn into again on the next apply.
    EXPECT_EQ(stage.context()->pipeline().ps.resources[1], nullptr) << "slots 1 to 6 cleared afterwards";
}

TEST_F(PostEffects, ToneMapSendsItsExposureAndClampedContrast) {
    auto* tone = ready<Xellib::Dx11Tonemap>();
    struct Case {
        float c, expected;
    };
    // The contrast reaches the shader as 1 minus the value, held between 0 and 1: 0.5 gives 0.5,
    // 1.5 would give -0.5 and becomes 0, and -0.5 would give 1.5 and becomes 1.
    for (const Case k : {Case{0.5f, 0.5f}, Case{1.5f, 0.0f}, Case{-0.5f, 1.0f}}) {
        stage.clear();
        tone->setValues(0.69f, k.c, 1.5f);
        tone->apply(&source, &destination);
        ASSERT_EQ(stage.codes(), (Strings{"TONE"}));
        EXPECT_EQ(float4(stage.passes()[0], "PostEffectParam"), (Float4{0.0f, 0.69f, k.expected, 1.5f}));
    }
    tone->adapt();
    // The current exposure is kept apart from the 0.69 given to setValues: after one adapt it
    // reads 0.008.
    EXPECT_FLOAT_EQ(tone->getCurrentExposure(), 0.008f);
}

// Stands in for a lookup texture and notes each bind request instead of carrying it out, so a test
// can see which image index went to which slot and in what order.
struct CountingTexture : Xellib::Texture {
    void bind(std::int32_t index, std::int32_t slot) const override { binds.push_back({index, slot}); }
    // Mutable because bind is const in the base class and still has to record.
    mutable std::vector<std::pair<std::int32_t, std::int32_t>> binds;
};

TEST_F(PostEffects, ColorGradingCopiesWithoutLookupsAndPicksThePassFromTheSetIndices) {
    auto* grading = ready<Xellib::Dx11ColorGrading>();
    grading->apply(&source, &destination);
    ASSERT_EQ(stage.codes(), (Strings{"PECP"}));
    EXPECT_EQ(stage.passes()[0].inputs[0], input(&source));
    EXPECT_EQ(stage.passes()[0].output, view(&destination));

    // a and b form one pair of lookup indices, c and d the other, and -1 means unset. With two
    // different pairs, a, c, b and d go to slots 1, 2, 3 and 4. A lone pair, or two equal ones,
    // uses slots 1 and 3 only, so {2, 4, 2, 4} binds 2 to slot 1 and 4 to slot 3. An unset first
    // index drops its whole pair: in {-1, 5, 2, -1} the 5 is never bound.
    struct Case {
        std::int32_t a, b, c, d;
        const char* code;
        std::vector<std::pair<std::int32_t, std::int32_t>> binds; // (index, slot)
    };
    const Case cases[] = {
        {2, -1, 2, -1, "CLG0", {{2, 1}}},         {1, -1, 2, -1, "CLG6", {{1, 1}, {2, 2}}},
        {1, -1, -1, -1, "CLG4", {{1, 1}}},        {-1, 5, 2, -1, "CLG2", {{2, 1}}},
        {1, 3, -1, -1, "CLG5", {{1, 1}, {3, 3}}}, {-1, -1, 2, 4, "CLG3", {{2, 1}, {4, 3}}},
        {2, 4, 2, 4, "CLG1", {{2, 1}, {4, 3}}},   {1, 3, 2, 4, "CLG7", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    };
    for (const Case& k : cases) {
        // A new texture per case starts with an empty bind list, so the comparison sees this
        // case's binds alone.
        CountingTexture texture;
        stage.clear();
        grading->setLookup(&texture, k.a, k.b, k.c, k.d, 0.25f);
        grading->apply(&source, &destination);
        ASSERT_EQ(stage.codes(), (Strings{k.code})) << k.code;
        EXPECT_EQ(texture.binds, k.binds) << k.code;
        // Slot 0 stays with the source image, which is why the lookups start at slot 1.
        EXPECT_EQ(stage.passes()[0].inputs[0], input(&source));
        // The single amount passed to setLookup is repeated in all four components.
        EXPECT_EQ(float4(stage.passes()[0], "Color"), (Float4{0.25f, 0.25f, 0.25f, 0.25f}));
    }
}

TEST_F(PostEffects, GammaSendsItsExponentAndMask) {
    auto* gamma = ready<Xellib::Dx11GammaCorrect>();
    struct Case {
        std::int32_t mode;
        float exponent;
    };
    // Mode 1 sends 2.2, while modes 0 and 2 both send its inverse, 1 / 2.2 = 0.4545.
    for (const Case k : {Case{1, 2.2f}, Case{0, 0.45454544f}, Case{2, 0.45454544f}}) {
        gamma->setMode(k.mode);
        gamma->setMask(true, false, true, false);
        stage.clear();
        gamma->apply(&source, &destination);
        ASSERT_EQ(stage.codes(), (Strings{"GMMC"}));
        // The constants are read from the engine by name hash, so these are the values it still
        // holds after apply has returned.
        const auto* engine = Xellib::ConstantEngine::getInstance();
        const auto* param = static_cast<const float*>(
            engine->valueOf(engine->indexOf(Xellib::hashName("PostEffectParam"), 2)));
        const auto* mask = static_cast<const float*>(
            engine->valueOf(engine->indexOf(Xellib::hashName("PostEffectMask"), 2)));
        EXPECT_EQ(param[0], k.exponent) << k.mode;
        // The four mask flags travel as floats, true as 1 and false as 0.
        EXPECT_EQ((Float4{mask[0], mask[1], mask[2], mask[3]}), (Float4{1.0f, 0.0f, 1.0f, 0.0f}));
        // The destination is looked up in the context rather than in the pass, so it must still be
        // bound once apply is done.
        EXPECT_EQ(stage.context()->boundRenderTargets()[0], view(&destination));
    }
}

TEST_F(PostEffects, ARadialBlurWithANegativeDurationEndsAtTheFirstDecay) {
    auto* radial = ready<Xellib::Dx11RadialBlur>();
    // Neither value gives a usable decay per step. The blur still starts, and the first decay has
    // to end it at exactly zero rather than let the strength grow or become undefined.
    for (const float duration : {-30.0f, 0.0f}) {
        radial->start(0.6f, duration);
        ASSERT_TRUE(radial->isBlurring()) << duration;
        radial->decay(1.0f);
        EXPECT_FALSE(radial->isBlurring()) << duration;
        EXPECT_EQ(radial->getStrength(), 0.0f) << duration;
    }
}

TEST_F(PostEffects, RadialBlurCentresDecaysAndHalvesItsStrengthPerPass) {
    auto* radial = ready<Xellib::Dx11RadialBlur>();
    // The centre is held between -0.2 and 1.2 of the screen before it is turned into pixels: 1.5
    // becomes 1.2 * 1920 = 2304 and -0.5 becomes -0.2 * 1080 = -216.
    radial->setCenter(1.5f, -0.5f);
    EXPECT_EQ(radial->getCenterX(), 2304.0f);
    EXPECT_EQ(radial->getCenterY(), -216.0f);

    // A strength of zero starts nothing, whatever the duration.
    radial->start(0.0f, 30.0f);
    EXPECT_FALSE(radial->isBlurring());
    radial->start(0.6f, 30.0f);
    // Each call takes off 0.6 / 30 = 0.02, so call 29 leaves about 0.02 and call 30 reaches zero.
    // The tolerance allows for rounding that builds up over the subtractions.
    for (int call = 1; call <= 30; ++call) {
        radial->decay(1.0f);
        if (call < 30) {
            ASSERT_TRUE(radial->isBlurring()) << call;
            ASSERT_NEAR(radial->getStrength(), 0.6f - 0.02f * call, 1e-5f) << call;
        }
    }
    EXPECT_FALSE(radial->isBlurring()) << "ends on the thirtieth call";
    EXPECT_EQ(radial->getStrength(), 0.0f);

    // The loop above ran the blur out, so it is started again, and the centre is moved back to the
    // middle for the pixel values checked below.
    radial->start(0.6f, 30.0f);
    radial->setCenter(0.5f, 0.5f);
    radial->apply(&source, &destination);
    const auto passes = stage.passes();
    ASSERT_EQ(stage.codes(), (Strings{"RDAL", "RDAL", "RDAL"}));
    const float strengths[] = {0.6f, 0.3f, 0.15f};
    // The passes swap between the two internal targets: source to target 1, target 1 to target 0,
    // target 0 to the destination. No pass reads the target it writes.
    const Xellib::ColorTarget* outputs[] = {radial->getTarget(1), radial->getTarget(0), &destination};
    const Xellib::ColorTarget* inputs[] = {&source, radial->getTarget(1), radial->getTarget(0)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(float4(passes[i], "Weight", 1)[0], strengths[i]) << i;
        EXPECT_EQ(passes[i].output, view(outputs[i])) << i;
        EXPECT_EQ(passes[i].inputs[0], input(inputs[i])) << i;
    }
    // The first two values are the centre in pixels, the last two the size of one texel.
    EXPECT_EQ(float4(passes[0], "Weight"), (Float4{960.0f, 540.0f, 1.0f / 1920.0f, 1.0f / 1080.0f}));

    // A count of 1 is not taken over and the effect stays at 3 passes, while 5 is accepted.
    radial->setPassCount(1);
    EXPECT_EQ(radial->getPassCount(), 3u);
    radial->setPassCount(5);
    stage.clear();
    radial->apply(&source, &destination);
    EXPECT_EQ(stage.passes().size(), 5u);
}

TEST_F(PostEffects, RadialBlurCentreFromAWorldPointThroughTheCamera) {
    // With an identity matrix, world coordinates are already clip coordinates, so the point (0, 0)
    // must land in the middle of the screen: 960, 540.
    struct Fixed : Xellib::Camera {
        Xellib::Matrix44 getViewProjection() const override { return Xellib::Matrix44::identity(); }
    } camera;
    auto* radial = ready<Xellib::Dx11RadialBlur>();
    radial->setCenterFromWorld(0.0f, 0.0f, 0.5f, &camera);
    EXPECT_EQ(radial->getCenterX(), 960.0f);
    EXPECT_EQ(radial->getCenterY(), 540.0f);
    // Through the identity camera this point would land on the screen's edge, so an unchanged 960
    // shows that nothing was projected.
    radial->setCenterFromWorld(1.0f, 1.0f, 0.5f, nullptr);
    EXPECT_EQ(radial->getCenterX(), 960.0f) << "no camera, no change";
}

TEST_F(PostEffects, DepthOfFieldBorrowsTheBlurAndSendsFocusAndProjection) {
    // Readied first so that the blur is set up and created, then switched off. The depth of field
    // has to turn it on for its own two passes and back off afterwards.
    ready<Xellib::Dx11GaussianBlur>();
    Xellib::Dx11GaussianBlur::getInstance()->setEnabled(false);
    auto* dof = ready<Xellib::Dx11DepthOfField>();
    Xellib::DepthTarget depth;
    depth.setSize(1920, 1080);
    depth.create();
    dof->apply(&source, &depth, &destination);
    const auto passes = stage.passes();
    ASSERT_EQ(stage.codes(), (Strings{"GUSW", "GUSH", "DOF0"}));
    EXPECT_EQ(passes[1].output, view(dof->getTarget()));
    // This is 8500 - 1, the difference of the first two Projection values below. The focus
    // distances are divided by it, so 500 becomes about 0.0588.
    const float range = 8499.0f;
    EXPECT_EQ(float4(passes[2], "Focus"),
              (Float4{5.0f / range, 100.0f / range, 500.0f / range, 5000.0f / range}));
    EXPECT_EQ(float4(passes[2], "Projection"), (Float4{1.0f, 8500.0f, 1.0f, 0.0f}));
    EXPECT_EQ(passes[2].inputs[0], input(&source));
    EXPECT_EQ(passes[2].inputs[1], input(dof->getTarget()));
    EXPECT_EQ(passes[2].inputs[2], input(&depth));
    EXPECT_FALSE(Xellib::Dx11GaussianBlur::getInstance()->isEnabled()) << "left as it was found";
    // The depth input is released after the pass, so the depth target can be bound for writing
    // again.
    EXPECT_EQ(stage.context()->pipeline().ps.resources[2], nullptr);
}

TEST_F(PostEffects, LensDistortionAndChromaticAberrationSendTheirParameters) {
    auto* lens = ready<Xellib::Dx11LensDistortion>();
    EXPECT_FLOAT_EQ(lens->getAspect(), 1.7777778f);
    lens->apply(&source, &destination);
    auto* chroma = ready<Xellib::Dx11ChromaticAberration>();
    // Readying the second effect cleared the stage, so the lens pass drawn before it is gone and
    // has to be drawn again to be recorded next to CAS3.
    lens->apply(&source, &destination);
    chroma->apply(&source, &destination);
    const auto passes = stage.passes();
    ASSERT_EQ(stage.codes(), (Strings{"LDTH", "CAS3"}));
    EXPECT_EQ(float4(passes[0], "PostEffectParam"), (Float4{0.0f, 0.0f, 1920.0f / 1080.0f, 1.0f}));
    EXPECT_EQ(float4(passes[1], "PostEffectParam"), (Float4{0.0f, 0.0f, 0.0f, 1.0f}));
    // The aspect is worked out again on resize: 1080 / 1920 = 0.5625.
    lens->resize(1080, 1920);
    EXPECT_FLOAT_EQ(lens->getAspect(), 0.5625f);
}

} // namespace
