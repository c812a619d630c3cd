/*
 * Drives the post-effect layer from start to stop and checks what it asks of the kit. The kit
 * context records each call with its name and arguments, so a test sets fields in the parameter
 * block, renders a frame and then reads the record. Values also flow back: the context hands out
 * focus, exposure and aperture numbers that the layer stores for later use. The fixture starts the
 * layer before each test and stops it afterwards; tests about starting and stopping first finalize
 * what the fixture began.
 */
#include "PostEffect/Yebis.h"

#include <gtest/gtest.h>

#include "PostEffect/YebisParameters.h"
#include "Xellib/Source/Graphic/TextureRecord.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs each test on a freshly initialised layer and offers short ways to render a frame and search
// the recorded calls.
class YebisTest : public ::testing::Test {
protected:
    // Small heaps of the test's own keep the kit from reserving its large ones.
    void SetUp() override {
        // The description is a local of this function, but the heaps it names are members and live
        // until after TearDown has finalized the layer.
        Yebis::InitializeDesc desc;
        desc.cpuHeap = _cpu.data();
        desc.cpuHeapSize = _cpu.size();
        desc.gpuHeap = _gpu.data();
        desc.gpuHeapSize = _gpu.size();
        Yebis::initialize(&desc);
    }
    // Some tests have already finalized when this runs, so finalize has to accept being called
    // again.
    void TearDown() override { Yebis::finalize(); }

    // Dereferences the context unchecked, so call it only between initialize and finalize; the
    // tests below show context() being null outside that span.
    PPFX::IPfxContext_Dx11& kit() { return *Yebis::context(); }
    Yebis::ParameterBlock& block() { return Yebis::parameterBlock(); }

    // Renders one frame and returns the names of the calls it made.
    std::vector<std::string> frame() {
        // Clearing first limits the record to this frame, so find and count speak about the latest
        // frame. It also ends the life of pointers that find returned earlier.
        kit().calls.clear();
        Yebis::render(_colour, _depth);
        std::vector<std::string> names;
        for (const PPFX::PfxCall& call : kit().calls) {
            names.push_back(call.name);
        }
        return names;
    }
    // Returns the first call of that name, or null when there was none. SetAntialiasEnable occurs
    // twice in a frame, and this finds the earlier one.
    const PPFX::PfxCall* find(const char* name) {
        for (const PPFX::PfxCall& call : kit().calls) {
            if (call.name == name) {
                return &call;
            }
        }
        return nullptr;
    }
    std::size_t count(const char* name) {
        return std::count_if(kit().calls.begin(), kit().calls.end(),
                             [&](const PPFX::PfxCall& c) { return c.name == name; });
    }

    // The alignment suits the 16-byte blocks that the kit takes from the CPU heap.
    alignas(16) std::array<std::uint8_t, 4096> _cpu{};
    std::array<std::uint8_t, 64> _gpu{};
    Xellib::TextureRecord _colour;
    Xellib::TextureRecord _depth;
};

} // namespace

TEST(YebisTables, Sizes) {
    EXPECT_EQ(Yebis::parameterBindings.size(), 152u);
    // Dividing the sizes gives the number of fields, one less than the bindings because two names
    // share a field.
    EXPECT_EQ(sizeof(Yebis::ParameterBlock) / sizeof(Yebis::ParameterField), 151u);
    EXPECT_EQ(Yebis::parameterEntries.size(), 117u);
}

TEST_F(YebisTest, IntParametersTruncateTowardZeroAndUnknownNamesChangeNothing) {
    Yebis::setParameterInt(Xellib::hashName("Glare.type"), 2.9f);
    EXPECT_EQ(block().glare.type.i, 2);
    // Truncation gives -2 here; rounding down would give -3.
    Yebis::setParameterInt(Xellib::hashName("Glare.type"), -2.9f);
    EXPECT_EQ(block().glare.type.i, -2);
    Yebis::setParameterInt(Xellib::hashName("Tonemap.autoExposure"), 0.0f);
    EXPECT_EQ(block().tonemap.autoExposureEnable.i, 0);

    const Yebis::ParameterBlock before = block();
    // Ties the literal hash to its name, so the next call is known to use a name that has no
    // binding rather than an arbitrary number.
    EXPECT_EQ(Xellib::hashName("Motionblur.velocityRate"), 0xDA0946BEu);
    Yebis::setParameterFloat(0xDA0946BEu, 3.0f);
    EXPECT_EQ(std::memcmp(&before, &block(), sizeof(before)), 0);
}

TEST_F(YebisTest, InitializeGivesTheStartValuesAndOwnsMissingHeaps) {
    // The fixture has already started the layer with its own heaps; that has to end before a start
    // without a description can be observed.
    Yebis::finalize();
    Yebis::initialize(nullptr);
    EXPECT_EQ(block().tonemap.type.i, -1);
    EXPECT_EQ(block().depthOfField.farVal.f, 8500.0f);
    EXPECT_EQ(block().depthOfField.apertureShape.i, 6);
    // This is the lowest finite float.
    EXPECT_EQ(block().tonemap.ditherOffsetScale.f, -3.4028235e38f);
    EXPECT_EQ(block().gaussianBlur.sampleThreshold.f, 0.005f);
    EXPECT_EQ(Yebis::startupDesc().width, 1920);
    EXPECT_NE(Yebis::startupDesc().cpuHeap, nullptr);
    // Without a description the layer reserves 128 MiB for the CPU heap and, on the next line, 512
    // MiB for the GPU heap.
    EXPECT_EQ(Yebis::startupDesc().cpuHeapSize, 0x8000000u);
    EXPECT_EQ(Yebis::startupDesc().gpuHeapSize, 0x20000000u);
    EXPECT_EQ(Yebis::lightShaftCenter(), (std::array<float, 2>{0.5f, 0.5f}));
    // Guards the access to the first element below.
    ASSERT_FALSE(kit().calls.empty());
    EXPECT_EQ(kit().calls[0].name, "Initialize");
    EXPECT_EQ(kit().calls[0].args[0], 5);
    EXPECT_EQ(kit().calls[0].args[1], 14);
    // Recorded arguments are doubles, which hold any 32-bit unsigned value exactly.
    EXPECT_EQ(kit().calls[0].args[2], double{0xFEFE8000u});
    EXPECT_EQ(kit().initDesc().workSize, 640);
    EXPECT_EQ(kit().initDesc().apertureShape, 6);
    // The kit allocates 16-byte aligned blocks from the CPU heap.
    void* block = PPFX::GetMemoryAllocator()->AllocMemory(24, "kit.cpp", 1);
    // From its declaration on, this local hides the fixture's block() for the rest of the test.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    EXPECT_GE(block, Yebis::startupDesc().cpuHeap);
    Yebis::finalize();
    // Given heaps are the caller's.
    SetUp();
    EXPECT_EQ(Yebis::startupDesc().cpuHeap, _cpu.data());
    EXPECT_EQ(Yebis::startupDesc().cpuHeapSize, _cpu.size());
}

// Shows the one-frame delay of the read-back values. A frame sends its settings, applies the
// effects and only then asks for the focus distance, so the 12 set here reaches SetLens in the
// second frame.
TEST_F(YebisTest, FirstFrameOnlySetsFocusAndAutoExposure) {
    kit().autoFocusDistance = 12.0f;
    kit().adjustedExposure = 0.7f;
    const auto first = frame();
    EXPECT_EQ(count("SetInitialFocusDistance"), 1u);
    EXPECT_EQ(count("InitializeAutoExposure"), 1u);
    // The record widens floats to double, so the expected value must be 0.18f; a plain 0.18 is a
    // different double and would not match.
    EXPECT_EQ(find("InitializeAutoExposure")->args, (std::vector<double>{-1, 0.18f, 1.0}));
    // The lens of the first frame focuses at 0, the read-back is used from the next frame on.
    EXPECT_EQ(find("SetLens")->args[0], 0.0);
    EXPECT_EQ(block().tonemap.exposure.f, 0.7f);
    EXPECT_EQ(Yebis::focusDistance(), 12.0f);

    frame();
    // The record was cleared by the second frame, so zero means that the one-time calls were not
    // repeated.
    EXPECT_EQ(count("SetInitialFocusDistance"), 0u);
    EXPECT_EQ(count("InitializeAutoExposure"), 0u);
    EXPECT_EQ(find("SetLens")->args[0], 12.0);
}

// Pins the complete call sequence of a first frame, so a call that is added, dropped or moved has
// to be reflected in this list.
TEST_F(YebisTest, FramePushesTheGroupsInOrder) {
    // Switches on groups so that their optional calls appear. Colour grading stays off, which is
    // why its neutral values are in the list.
    block().ssao.enable.i = 1;
    block().lightshaft.enable.i = 1;
    block().chromaticAberration.enable.i = 1;
    block().feedback.enable.i = 1;
    block().depthOfField.anamorphicEnable.i = 1;
    block().motionblur.enable.i = 1;
    block().vignette.enable.i = 1;
    const std::vector<std::string> expected = {
        "SetDepthOfFieldFlag", "SetInputColor", "SetInputDepth", "SetInitialFocusDistance",
        "InitializeAutoExposure", "SetRenderScenePerspective", "SetPreviousRenderScenePerspective",
        "SetViewMatrix", "SetPreviousViewMatrix", "SetDeltaTime", "SetKitOption",
        // depth of field
        "SetDepthOfFieldEnable", "SetAutoFocusEnable", "SetAutoFocusPoint", "SetAutoFocusDelay",
        "SetAutoFocusAdjustment", "SetDepthOfFieldBackgroundMask", "SetDepthOfFieldBlur", "SetLens",
        "GetApertureValue", "SetApertureCircularity", "SetApertureAiryDiscEnable", "SetApertureAiryDisc",
        // ambient occlusion, tone map, glare, distortion, light shafts
        "SetAmbientOcclusionEnable", "SetAmbientOcclusion", "SetAmbientOcclusionBilateral",
        "SetToneMapFunction", "SetFilmicContrast", "SetAutoExposureEnable", "SetAutoExposureMiddleGray",
        "SetAutoExposureDelay", "SetAutoExposureAdjustment", "SetAutoExposureMeteringArea",
        "SetGlareParameters", "SetGlareBlur", "SetGlareType", "SetGlareThresholdSpace", "SetBloomNumLevels",
        "SetBloomLuminanceGamma", "SetBloomRadiusScale", "SetBloomFilterThreshold", "SetLensDistortionEnable",
        "SetLensDistortionShape", "SetLensDistortionFov", "SetLensDistortionEdge", "SetLightShaftEnable",
        "SetLightShaft", "SetLightShaftDiffractionRing", "SetLightShaftColor", "SetLightShaftCenter",
        // anti-aliasing, heat shimmer
        "SetAntialiasEnable", "SetAntialiasFalloffDistance", "SetAntialiasEnable",
        "SetHeatShimmerParticleEnable",
        // chromatic aberration, colour grading (off: neutral values), feedback, anamorphic, vignette
        "SetChromaticAberrationEnable", "SetChromaticAberration", "SetColorGradingLutEnable",
        "ResetColorAdjustment", "SetColorHue", "SetColorSaturation", "SetColorBrightness", "SetColorContrast",
        "SetColorSepiaTone", "SetColorTemperature", "SetColorWhiteBalance", "SetFeedbackEnable",
        "SetFeedbackWeight", "ResetColorAdjustment", "ResetColorAdjustment", "SetAnamorphicEnable",
        "SetAnamorphicAstigmatism", "SetAnamorphicLensFlareEnable", "SetVignetteByOptics",
        // gaussian blur, motion blur, the closing setting
        "SetGaussianBlurEnable", "SetMotionBlurEnable", "SetMotionBlurType", "SetMotionBlur",
        "SetMotionBlurVelocityScale", "SetMotionBlurVelocityThreshold", "SetFinalScale",
        // after the push
        "ApplyEffects", "GetAutoExposureAdjustedApi", "GetAutoFocusDistance"};
    EXPECT_EQ(frame(), expected);
    // The last anti-aliasing switch of a frame is always off.
    EXPECT_EQ(kit().calls[find("SetHeatShimmerParticleEnable") - kit().calls.data() - 1].args,
              (std::vector<double>{0}));
    EXPECT_EQ(find("SetVignetteByOptics")->args, (std::vector<double>{1, 0, 1, 0, 1, 0, 0, 0}));
}

TEST_F(YebisTest, GroupValues) {
    // Tone map off: fixed function values, no auto-exposure switch.
    block().tonemap.enable.i = 0;
    // With grading on, the hue of 90 degrees reaches the kit as 1.5707964 radians. A temperature
    // of 6500 sends no call, nor does the untouched saturation, while a white balance of 5000
    // does.
    block().colorgrading.enable.i = 1;
    block().colorgrading.hue.f = 90.0f;
    block().colorgrading.colorTemperature.f = 6500.0f;
    block().colorgrading.whiteBalance.f = 5000.0f;
    // Type 2 sends the f-number to the lens and stores the kit's answer as the diameter: 2.8 goes
    // out and 33 comes back.
    block().depthOfField.apertureParamType.i = 2;
    block().depthOfField.apertureFnumber.f = 2.8f;
    kit().apertureValue = 33.0f;
    frame();
    EXPECT_EQ(find("SetToneMapFunction")->args, (std::vector<double>{1, 1, -1, 32, -3.4028235e38f}));
    EXPECT_EQ(count("SetAutoExposureEnable"), 0u);
    EXPECT_EQ(find("SetColorHue")->args, (std::vector<double>{1, 1.5707964f, 1}));
    EXPECT_EQ(count("SetColorTemperature"), 0u);
    EXPECT_EQ(count("SetColorWhiteBalance"), 1u);
    EXPECT_EQ(count("SetColorSaturation"), 0u);
    EXPECT_EQ(find("SetLens")->args[1], double{2.8f});
    EXPECT_EQ(block().depthOfField.apertureDiameter.f, 33.0f);
    EXPECT_EQ(block().depthOfField.apertureFnumber.f, 2.8f);

    // Type 3 works the other way round. The diameter of 33 stored by the previous frame goes to
    // the lens, and the answer of 4 replaces the f-number.
    block().depthOfField.apertureParamType.i = 3;
    kit().apertureValue = 4.0f;
    frame();
    EXPECT_EQ(find("SetLens")->args[1], 33.0);
    EXPECT_EQ(block().depthOfField.apertureFnumber.f, 4.0f);
}

TEST_F(YebisTest, RenderBeforeInitializeDoesNothing) {
    // SetUp has already initialised the layer, so it is finalized and the singletons are reset to
    // get back to a state without a context. kit() must not be used from here on.
    Yebis::finalize();
    Xellib::resetSingletonsForTesting();
    EXPECT_EQ(Yebis::context(), nullptr);
    Yebis::render(_colour, _depth); // must not crash
    EXPECT_FALSE(Yebis::isInitialized());
}

// The layer keeps the caller's pointer, as the comparison with the local's address shows. The
// final clearing therefore also lets go of the local before it goes out of scope.
TEST_F(YebisTest, ColorGradingLutHeldAndUnregisteredOnlyWhileReady) {
    Xellib::TextureRecord lut;
    Yebis::setColorGradingLut(&lut);
    block().colorgrading.enable.i = 1;
    frame();
    EXPECT_EQ(find("SetColorGradingLutEnable")->args, (std::vector<double>{1}));
    EXPECT_EQ(find("SetColorGradingLut")->args[1], 16);

    // Limits the count at the end to the two texture calls below.
    kit().calls.clear();
    Yebis::setColorGradingTexture(nullptr); // kit not ready: nothing changes
    EXPECT_EQ(Yebis::colorGradingLut(), &lut);
    Yebis::kitReady() = true;
    Yebis::setColorGradingTexture(nullptr);
    EXPECT_EQ(Yebis::colorGradingLut(), nullptr);
    EXPECT_EQ(count("UnregisterDeviceTexture"), 1u);
}

TEST_F(YebisTest, SystemStartsRestartsAndStops) {
    {
        // The inner scope destroys the system before the last two checks, which look at what its
        // destructor leaves behind.
        Yebis::finalize();
        CYebisSystem system;
        system.Init();
        EXPECT_TRUE(Yebis::kitReady());
        EXPECT_EQ(Yebis::startupDesc().cpuHeap, system.cpuHeap());
        // The system brings its own CPU heap of 512 MiB, larger than the 128 MiB used when no
        // description is given.
        EXPECT_EQ(Yebis::startupDesc().cpuHeapSize, 0x20000000u);
        // Kept only to compare addresses after the restart; the memory behind it must not be read.
        void* before = system.cpuHeap();
        Yebis::setParameterFloat(Xellib::hashName("Glare.luminance"), 5.0f);
        Yebis::finalize(); // as the before-resize callback does
        system.CallBackFuncAfter();
        EXPECT_NE(system.cpuHeap(), nullptr);
        EXPECT_NE(system.cpuHeap(), before);
        EXPECT_EQ(block().glare.luminance.f, 1.0f); // back to the start value
        // Three matches the starts made in this test: SetUp, Init and CallBackFuncAfter.
        EXPECT_EQ(PPFX::Testing::instantiated(), 3);
    }
    // Destroying the system has to clear the ready flag and the context, although the test itself
    // does not call finalize after the restart.
    EXPECT_FALSE(Yebis::kitReady());
    EXPECT_EQ(Yebis::context(), nullptr);
}
