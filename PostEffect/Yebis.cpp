/*
 * Feeds a post-effect kit from a shared parameter block and runs it on a frame's colour and depth
 * textures. initialize sets up the heaps, the allocator and the context and fills the block with
 * starting values; render then pushes the block through the push functions, applies the effects
 * and reads exposure and focus back for the next frame. Context, camera, LUT and focus distance
 * live in one static State, so there is a single kit at a time. setCamera has to come before
 * render, which sends the stored camera. CYebisSystem supplies the heaps and restarts the kit
 * around a window resize.
 */
#include "PostEffect/Yebis.h"

#include "Platform/D3D11/D3D11.h"
#include "PostEffect/YebisParameters.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/FrameBufferPair.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderTarget.h"
#include "Xellib/Source/Graphic/RenderTarget.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Graphic/TextureRecord.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/Task.h"

#include <atomic>
#include <limits>
#include <numbers>

namespace Yebis {

namespace {

constexpr std::int32_t kView = -1; // the kit's active view
constexpr float kNoLimit = -std::numeric_limits<float>::max();
// Factor from degrees to radians: a hue of 90 becomes about 1.571.
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
// Sizes of the heaps initialize allocates itself when the caller brings none: 128 MiB for the CPU
// and 512 MiB for the GPU.
constexpr std::uint64_t kOwnCpuHeap = 0x8000000;
constexpr std::uint64_t kOwnGpuHeap = 0x20000000;

struct State {
    InitializeDesc desc;
    // Set only for heaps that initialize allocated; finalize frees these and leaves a caller's
    // heaps alone.
    void* ownedCpuHeap = nullptr;
    void* ownedGpuHeap = nullptr;
    Xellib::IncrementAllocator cpuHeap;
    PPFX::IPfxContext_Dx11* context = nullptr;
    CameraBlock camera;
    float focusDistance = 0.0f;
    float lensFov = 0.6981317f;
    float lensValue = 0.5f;
    float lightShaftX = 0.5f;
    float lightShaftY = 0.5f;
    // Borrowed: the record must stay alive for as long as it is set here, since frames and the
    // removal both read its view.
    const Xellib::TextureRecord* lut = nullptr;
    bool firstFrame = false;
    bool initialized = false;
};

State& state() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static State s;
    return s;
}

// The kit is given the address of this object, so it has static lifetime; initialize points its
// heap at the State's allocator.
MyCpuAllocator g_allocator;
std::atomic<bool> g_kitReady{false};

// The kit variables are written on the update thread while a frame reads them: each word moves whole.
std::int32_t I(ParameterField& field) {
    // Relaxed order keeps a single word from tearing but does not tie fields together: a frame may
    // read a new exposure next to an old gamma. atomic_ref needs a mutable object, so even the
    // readers take a non-const reference.
    return std::atomic_ref<std::int32_t>(field.i).load(std::memory_order_relaxed);
}
float F(ParameterField& field) {
    return std::atomic_ref<float>(field.f).load(std::memory_order_relaxed);
}
bool On(ParameterField& field) {
    return I(field) != 0;
}
void SetI(ParameterField& field, std::int32_t value) {
    std::atomic_ref<std::int32_t>(field.i).store(value, std::memory_order_relaxed);
}
void SetF(ParameterField& field, float value) {
    std::atomic_ref<float>(field.f).store(value, std::memory_order_relaxed);
}

// Returns 0, the DXGI value for an unknown format, for a missing view. The format comes from the
// view and not the texture because the two can differ, as with a typeless texture read through a
// typed view.
std::uint32_t viewFormat(ID3D11ShaderResourceView* view) {
    if (view == nullptr) {
        return 0;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    view->GetDesc(&desc);
    return static_cast<std::uint32_t>(desc.Format);
}

// Runs on each initialize, so a resize also throws away whatever was applied to the block, and the
// look has to be applied again afterwards. Tone mapping, glare, distortion, antialiasing and depth
// of field start switched on, the other groups off.
void setInitialValues(ParameterBlock& b) {
    auto& t = b.tonemap;
    SetI(t.enable, 1);
    SetI(t.type, -1);
    SetF(t.exposure, 1.0f);
    SetI(t.autoExposureEnable, 1);
    SetF(t.autoExposureMiddleGray, 0.18f);
    SetF(t.autoExposureAdaptSensitivity, 0.05f);
    SetF(t.autoExposureAdaptScale, 0.85f);
    SetF(t.autoExposureAdaptSpeedLimit, 1.0f);
    SetF(t.autoExposureDarkAdaptSensitivity, -1.0f);
    SetF(t.autoExposureDarkAdaptScale, -1.0f);
    SetF(t.autoExposureDarkAdaptSpeedLimit, -1.0f);
    SetF(t.autoExposureLightDarkExposureBorder, 1.0f);
    SetF(t.autoExposureAutoExposureDelay, -1.0f);
    SetF(t.autoExposureAutoExposureWidth, 1.0f);
    SetF(t.autoExposureAutoExposureHeight, 1.0f);
    SetF(t.autoExposureAutoExposureOfsX, 0.0f);
    SetF(t.autoExposureAutoExposureOfsY, 0.0f);
    SetF(t.gamma, 1.0f);
    SetF(t.mappingFactor, 32.0f);
    SetF(t.ditherOffsetScale, kNoLimit);
    SetF(t.filmicContrast, 0.5f);

    auto& g = b.glare;
    SetI(g.enable, 1);
    SetI(g.type, 1);
    SetF(g.luminance, 1.0f);
    SetF(g.threshold, 0.45f);
    SetF(g.blur, 1.0f);
    SetI(g.thresholdSpace, -1);
    SetI(g.bloomNumLevels, 2);
    SetF(g.bloomLumicanceGamma, 1.0f);
    SetF(g.bloomRadiusScale, 1.0f);
    SetF(g.bloomFilterThreshold, 0.002f);

    auto& d = b.distortion;
    SetI(d.enable, 1);
    SetF(d.power, 1.0f);
    SetF(d.borderAngle, 20.0f);
    SetF(d.minFov, 0.0f);
    SetF(d.maxFov, 180.0f);
    SetF(d.pincushionAngle, 20.0f);
    SetI(d.fovType, 1);
    SetF(d.baseScale, 1.0f);
    SetF(d.eageRoundness, 0.05f);
    SetF(d.eageSmoothness, 1.0f);

    auto& l = b.lightshaft;
    SetI(l.enable, 0);
    for (ParameterField* f :
         {&l.colorScaleR, &l.colorScaleG, &l.colorScaleB, &l.colorScaleA, &l.lightLen, &l.angleAttenuation,
          &l.noiseMask, &l.noiseFrequency, &l.lightColorR, &l.lightColorG, &l.lightColorB, &l.lightColorA,
          &l.diffractionRingSpectrumOrder, &l.diffractionRingOuterColorR, &l.diffractionRingOuterColorG,
          &l.diffractionRingOuterColorB, &l.diffractionRingOuterColorA}) {
        SetF(*f, 1.0f);
    }
    SetF(l.glareRatio, 0.25f);
    SetF(l.depthThreshold, 0.999f);
    SetF(l.diffractionRing, 0.5f);
    SetF(l.diffractionRingRadius, 0.2617994f);
    SetF(l.diffractionRingAttenuation, 0.5f);

    auto& m = b.motionblur;
    SetI(m.enable, 0);
    SetI(m.type, 1);
    SetF(m.blurTimeRatio, 1.0f);
    SetF(m.maxBlurLength, 0.1f);
    SetI(m.numBaseSamples, -1);
    SetI(m.maxRecurrences, -1);
    SetF(m.sampleInterleaved, 1.0f);
    SetI(m.velocitySource, -2);

    SetI(b.antialias.enable, 1);
    SetF(b.antialias.fallSt, 0.0f);
    SetF(b.antialias.fallEd, 0.0f);
    SetI(b.txaa.enable, 0);

    SetI(b.heatshimmer.enable, 0);
    SetF(b.heatshimmer.fallSt, 0.0f);
    SetF(b.heatshimmer.fallEd, 0.0f);
    SetI(b.heatshimmer.fallAllParticles, 0);

    auto& c = b.chromaticAberration;
    SetI(c.enable, 0);
    SetI(c.samples, 5);
    SetF(c.magDispersionX, 0.0f);
    SetF(c.magDispersionY, 0.0f);
    SetF(c.uniformDispersionX, 0.0f);
    SetF(c.uniformDispersionY, 0.0f);

    auto& cg = b.colorgrading;
    SetI(cg.enable, 0);
    // These are the neutral values pushColorGrading compares with, so switching grading on with
    // the fields untouched sends no single adjustment after the reset.
    SetF(cg.hue, 0.0f);
    SetF(cg.saturation, 1.0f);
    SetF(cg.brightness, 1.0f);
    SetF(cg.contrast, 1.0f);
    SetF(cg.sepiaTone, 0.0f);
    SetF(cg.colorTemperature, 6500.0f);
    SetF(cg.whiteBalance, 6500.0f);

    auto& fb = b.feedback;
    SetI(fb.enable, 0);
    SetF(fb.weight, 0.9f);
    SetF(fb.rot, 0.0f);
    SetF(fb.scl, 1.0f);
    SetF(fb.hue, 0.0f);
    SetF(fb.saturation, 1.0f);
    SetF(fb.contrast, 1.0f);
    SetF(fb.brightness, 1.0f);

    auto& f = b.depthOfField;
    SetI(f.enable, 1);
    SetF(f.manualFocus, 0.0f);
    // pushFrame also sends these two as the near and far values of the scene's perspective, so
    // changing them affects more than the blur.
    SetF(f.nearVal, 1.0f);
    SetF(f.farVal, 8500.0f);
    SetF(f.dofBackgroundMask, 0.1f);
    SetI(f.enableFront, 1);
    SetI(f.enableBack, 1);
    SetI(f.airyDiscEnable, 0);
    SetF(f.airyDiscLineWavelength, 587.6f);
    SetI(f.airyDiscDispersion, 1);
    SetI(f.autoFocusEnable, 1);
    SetF(f.autoFocusFocusX, 0.5f);
    SetF(f.autoFocusFocusY, 0.5f);
    SetF(f.autoFocusOverFocus, 0.0f);
    SetF(f.autoFocusSensitivity, 1.0f);
    SetF(f.autoFocusSpeedLimit, 1.0f);
    SetF(f.autoFocusDelayFrame, 0.0f);
    SetI(f.anamorphicEnable, 0);
    SetF(f.anamorphicAstigmatism, 1.0f);
    SetI(f.anamorphicLensFlare, 0);
    SetF(f.anamorphicFlareLuminance, 0.5f);
    SetF(f.anamorphicFlareGhostLuminanceScale, 0.0f);
    SetF(f.anamorphicFlareLength, 1.0f);
    SetI(f.apertureShape, 6);
    SetI(f.apertureCircularityMode, 4);
    // Type 3 makes pushDepthOfField send the diameter of 42; the f-number below is then replaced
    // by the value the kit works out.
    SetI(f.apertureParamType, 3);
    SetF(f.apertureDiameter, 42.0f);
    SetF(f.apertureFnumber, 3.28f);

    auto& s = b.ssao;
    SetI(s.enable, 0);
    SetI(s.occlusionSamples, 16);
    SetF(s.occlusionSampleRadius, 1.0f);
    SetF(s.occlusionScale, 1.0f);
    SetF(s.occlusionContrast, 1.0f);
    SetF(s.bilateralSigmaDepth, 1.0f);
    SetF(s.bilateralSigmaNormal, 1.0f);
    SetF(s.bilateralSigmaPixel, 4.0f);
    SetI(s.bilateralOneSideSamples, 0);

    auto& v = b.vignette;
    SetI(v.enable, 0);
    SetI(v.enableOptical, 0);
    SetF(v.powerOfCosineLow, 1.0f);
    SetF(v.diameter, 1.0f);
    SetF(v.distanceScale, 1.0f);
    SetF(v.distanceOffset, 0.0f);
    SetF(v.overallScale, 0.0f);

    auto& gb = b.gaussianBlur;
    SetI(gb.enable, 0);
    SetF(gb.color, 0.0f);
    SetF(gb.sampleThreshold, 0.005f);
    SetI(gb.enableUnlimitedRadius, 1);
    SetI(gb.optimizeForSingleWavelength, 1);
}

// The record's view, size and view format, as every texture handed to the kit.
void setTexture(PPFX::IPfxContext_Dx11& kit, const char* what, const Xellib::TextureRecord& record) {
    kit.Set(what, record.boundView(), record.width, record.height, viewFormat(record.view));
}

// The colour target a frame writes to: the open layer's, else the scene's, else the back buffer.
Xellib::RenderTarget* outputTarget() {
    Xellib::PostEffectManager* manager = Xellib::PostEffectManager::getInstance();
    Xellib::RenderTarget* target = nullptr;
    if (manager->isFrameOpen()) {
        auto& layers = manager->getLayerManager();
        if (layers.isFrameOpen() && layers.getCurrentLayer() != nullptr) {
            target = layers.getCurrentLayer()->target.getColor(0);
        } else if (manager->getSceneTarget() != nullptr) {
            target = manager->getSceneTarget()->getColor(0);
        }
    }
    // Also reached when the chosen layer or scene has no first colour target. Without a swap chain
    // the result stays null and pushFrame sends no output.
    if (target == nullptr) {
        Xellib::SwapChain* chain = Xellib::getCurrentSwapChain();
        if (chain != nullptr && chain->getFrameBuffers() != nullptr) {
            target = &chain->getFrameBuffers()[0].frameBuffer;
        }
    }
    return target;
}

void pushColourAdjustments(PPFX::IPfxContext_Dx11& kit, std::int32_t set, float hue, float saturation,
                           float brightness, float contrast, bool always) {
    // Neutral values are left out when the caller has just reset the adjustment set, which already
    // undid the earlier ones; with always set they are sent regardless. Hue arrives in degrees and
    // leaves in radians.
    if (always || hue != 0.0f) {
        kit.Set("SetColorHue", set, hue * kDegrees, true);
    }
    if (always || saturation != 1.0f) {
        kit.Set("SetColorSaturation", set, saturation);
    }
    if (always || brightness != 1.0f) {
        kit.Set("SetColorBrightness", set, brightness);
    }
    if (always || contrast != 1.0f) {
        kit.Set("SetColorContrast", set, contrast);
    }
}

} // namespace

void* MyCpuAllocator::AllocMemory(std::size_t size, const char*, int) {
    return heap != nullptr ? heap->allocateAligned(16, size) : nullptr;
}

std::atomic<bool>& kitReady() {
    return g_kitReady;
}

// Missing heaps are written into the caller's own descriptor, so after the call it may name heaps
// that belong to State. The caller must free only those it brought itself; finalize takes care of
// the others. A null descriptor stands for a default one.
void initialize(InitializeDesc* given) {
    State& s = state();
    InitializeDesc fallback;
    InitializeDesc& desc = given != nullptr ? *given : fallback;
    s.desc.width = desc.width;
    s.desc.height = desc.height;
    s.ownedCpuHeap = nullptr;
    if (desc.cpuHeap == nullptr) {
        desc.cpuHeap = Xellib::CpuMemAlloc(kOwnCpuHeap, "Yebis", "Yebis::initialize", 1015);
        desc.cpuHeapSize = desc.cpuHeap != nullptr ? kOwnCpuHeap : 0;
        s.ownedCpuHeap = desc.cpuHeap;
    }
    s.ownedGpuHeap = nullptr;
    if (desc.gpuHeap == nullptr) {
        desc.gpuHeap = Xellib::GpuMemAlignForPostEffect(kOwnGpuHeap);
        desc.gpuHeapSize = desc.gpuHeap != nullptr ? kOwnGpuHeap : 0;
        s.ownedGpuHeap = desc.gpuHeap;
    }
    s.desc = desc;
    s.cpuHeap.init(desc.cpuHeap, desc.cpuHeap != nullptr ? desc.cpuHeapSize : 0);
    // The allocator is in place before the context is made, so that the kit's allocations from
    // Instantiate on can come from this heap.
    g_allocator.heap = &s.cpuHeap;
    PPFX::SetMemoryAllocator(&g_allocator);
    s.context = PPFX::IPfxContext::Instantiate();
    // Must precede initializeContext, which reads the aperture shape from the block, just as the
    // focus distance is cleared first because it is sent there.
    setInitialValues(parameterBlock());
    s.camera = CameraBlock{};
    s.focusDistance = 0.0f;
    s.lightShaftX = 0.5f;
    s.lightShaftY = 0.5f;
    initializeContext();
    s.lensFov = s.camera.fovCurrent;
    s.lensValue = 0.5f;
    s.lut = nullptr;
    s.initialized = true;
    s.firstFrame = true;
}

void initializeContext() {
    State& s = state();
    if (s.context == nullptr) {
        return;
    }
    PPFX::PfxInitDesc init = PPFX::GetDefaultInitDesc();
    init.renderWidth = init.targetWidth = s.desc.width;
    init.renderHeight = init.targetHeight = s.desc.height;
    init.workSize = s.desc.startup[0];
    init.apertureShape = I(parameterBlock().depthOfField.apertureShape);
    init.sharedTargets = 1;
    PPFX::PfxDeviceDesc device;
    Xellib::SwapChain* chain = Xellib::getCurrentSwapChain();
    device.context = chain != nullptr ? chain->getContext() : nullptr;
    device.queueDepth = 3;
    device.bufferCount = 3;
    s.context->Initialize(device, s.desc.startup[1], s.desc.startup[2], 0xFEFE8000u, init);
    s.context->Set("SetFocusDistance", kView, s.focusDistance);
}

void finalize() {
    State& s = state();
    // The context goes before the heaps it works in. The cleared pointers turn a second call into
    // a no-op, as when the kit is shut down again after a resize had already done so.
    if (s.context != nullptr) {
        s.context->Release();
        s.context = nullptr;
    }
    if (s.ownedCpuHeap != nullptr) {
        Xellib::MemFree(s.ownedCpuHeap);
        s.ownedCpuHeap = nullptr;
    }
    if (s.ownedGpuHeap != nullptr) {
        Xellib::MemFree(s.ownedGpuHeap);
        s.ownedGpuHeap = nullptr;
    }
}

void render(const Xellib::TextureRecord& colour, const Xellib::TextureRecord& depth) {
    State& s = state();
    // Both are tested because finalize clears the context but leaves initialized set; a render
    // between the two resize callbacks returns here.
    if (!s.initialized || s.context == nullptr) {
        return;
    }
    ParameterBlock& b = parameterBlock();
    pushFrame(colour, depth);
    s.context->ApplyEffects(0);
    // The adapted exposure goes into the shared block and replaces the one set there, so the next
    // pushTonemap sends it on. With an exposure of 1.0 in the block and 1.3 reported by the kit,
    // the next frame starts from 1.3.
    if (On(b.tonemap.autoExposureEnable)) {
        SetF(b.tonemap.exposure, s.context->GetAutoExposureAdjustedApi(kView));
    }
    // Unlike the exposure, the measured distance is kept in State, so manualFocus still holds its
    // value when auto focus is switched off.
    if (On(b.depthOfField.autoFocusEnable)) {
        s.focusDistance = s.context->GetAutoFocusDistance(kView);
    }
}

void pushFrame(const Xellib::TextureRecord& colour, const Xellib::TextureRecord& depth) {
    State& s = state();
    PPFX::IPfxContext_Dx11& kit = *s.context;
    ParameterBlock& b = parameterBlock();
    kit.Set("SetDepthOfFieldFlag", false);
    if (Xellib::RenderTarget* target = outputTarget(); target != nullptr) {
        const Xellib::RenderTargetViews* views = target->getViews();
        const Xellib::Texture* texture = target->getTexture();
        const Xellib::TextureRecord* record = texture != nullptr ? texture->getRecord(0) : nullptr;
        if (views != nullptr && record != nullptr) {
            kit.Set("SetOutput", views->current(), record->width, record->height, viewFormat(record->view), 1,
                    0);
        }
    }
    setTexture(kit, "SetInputColor", colour);
    kit.Set("SetInputDepth", 0, depth.boundView(), depth.width, depth.height, viewFormat(depth.view), 0, 1.0f,
            0.0f);
    // Gives focus and exposure a starting point once per start of the kit: with the initial
    // values, focus distance 0, middle grey 0.18 and exposure 1.0.
    if (s.firstFrame) {
        kit.Set("SetInitialFocusDistance", kView, s.focusDistance);
        kit.InitializeAutoExposure(kView, F(b.tonemap.autoExposureMiddleGray), F(b.tonemap.exposure));
        s.firstFrame = false;
    }
    CameraBlock& c = s.camera;
    // Last frame's planes are saved before the new ones are read. If the near value goes from 1 to
    // 2, this frame sends 2 with 1 as previous, and the next sends 2 for both. For the field of
    // view and the view matrix, setCamera supplies the present and the previous value together.
    c.nearPrevious = c.nearCurrent;
    c.farPrevious = c.farCurrent;
    c.nearCurrent = F(b.depthOfField.nearVal);
    c.farCurrent = F(b.depthOfField.farVal);
    kit.Set("SetRenderScenePerspective", c.nearCurrent, c.farCurrent, c.fovCurrent);
    kit.Set("SetPreviousRenderScenePerspective", c.nearPrevious, c.farPrevious, c.fovPrevious);
    kit.Set("SetViewMatrix", c.viewCurrent.data(), true);
    kit.Set("SetPreviousViewMatrix", c.viewPrevious.data(), true);
    // A fixed step rather than measured time: whatever the kit derives from it advances per
    // rendered frame.
    kit.Set("SetDeltaTime", 0.0299f);
    kit.Set("SetKitOption", true);
    pushDepthOfField();
    pushSsao();
    pushTonemap();
    pushGlare();
    pushDistortion();
    pushLightshaft();
    kit.Set("SetAntialiasEnable", On(b.antialias.enable));
    kit.Set("SetAntialiasFalloffDistance", F(b.antialias.fallSt), F(b.antialias.fallEd));
    kit.Set("SetAntialiasEnable", On(b.txaa.enable));
    kit.Set("SetHeatShimmerParticleEnable", On(b.heatshimmer.enable));
    pushChromaticAberration();
    pushColorGrading();
    pushFeedback();
    pushAnamorphic();
    pushVignette();
    pushGaussianBlur();
    pushMotionBlur();
    kit.Set("SetFinalScale", 1.0f, 0.0f, 0.0f);
}

void pushDepthOfField() {
    State& s = state();
    PPFX::IPfxContext_Dx11& kit = *s.context;
    auto& d = parameterBlock().depthOfField;
    const bool autoFocus = On(d.autoFocusEnable);
    // With auto focus this is the distance render read back after the previous frame, so it lags
    // one frame behind.
    const float focus = autoFocus ? s.focusDistance : F(d.manualFocus);
    kit.Set("SetDepthOfFieldEnable", On(d.enable));
    kit.Set("SetAutoFocusEnable", kView, autoFocus);
    if (autoFocus) {
        kit.Set("SetAutoFocusPoint", kView, F(d.autoFocusFocusX), F(d.autoFocusFocusY));
        kit.Set("SetAutoFocusDelay", kView, 0, F(d.autoFocusDelayFrame));
        kit.Set("SetAutoFocusAdjustment", kView, F(d.autoFocusOverFocus) == 0.0f, F(d.autoFocusSensitivity),
                F(d.autoFocusSpeedLimit));
    }
    kit.Set("SetDepthOfFieldBackgroundMask", F(d.dofBackgroundMask));
    kit.Set("SetDepthOfFieldBlur", On(d.enableFront) ? -1 : 0, On(d.enableBack) ? -1 : 0);
    if (On(d.enable)) {
        const std::int32_t type = I(d.apertureParamType);
        // Types 0 and 2 describe the aperture by f-number, all others by diameter.
        const bool byFnumber = type == 0 || type == 2;
        kit.Set("SetLens", focus, byFnumber ? F(d.apertureFnumber) : F(d.apertureDiameter), type, s.lensValue,
                s.lensFov, 0.024f);
        // Read after SetLens, which gives the kit what it computes from. The result overwrites the
        // field that was not sent, so with type 3 the f-number follows the diameter, and a number
        // written there by hand lasts only until the next frame with depth of field on.
        SetF(byFnumber ? d.apertureDiameter : d.apertureFnumber, kit.GetApertureValue());
        kit.Set("SetApertureCircularity", I(d.apertureCircularityMode), 1.0f, 0.5f, 1.0f, 1.0f);
        kit.Set("SetApertureAiryDiscEnable", On(d.airyDiscEnable));
        kit.Set("SetApertureAiryDisc", F(d.airyDiscLineWavelength) * 0.000001f, On(d.airyDiscDispersion));
    }
}

void pushSsao() {
    PPFX::IPfxContext_Dx11& kit = *state().context;
    auto& a = parameterBlock().ssao;
    // When off, only the switch is sent; changed fields reach the kit in the first frame after
    // switching on. Distortion, light shafts, chromatic aberration, feedback and motion blur work
    // the same way.
    kit.Set("SetAmbientOcclusionEnable", On(a.enable));
    if (On(a.enable)) {
        kit.Set("SetAmbientOcclusion", I(a.occlusionSamples), F(a.occlusionSampleRadius), F(a.occlusionScale),
                F(a.occlusionContrast), 0.0f, 0.0001f, 0.5f, 0.5f, 0.5f, 0.5f);
        kit.Set("SetAmbientOcclusionBilateral", F(a.bilateralSigmaDepth), F(a.bilateralSigmaNormal),
                F(a.bilateralSigmaPixel), I(a.bilateralOneSideSamples));
    }
}

void pushTonemap() {
    PPFX::IPfxContext_Dx11& kit = *state().context;
    auto& t = parameterBlock().tonemap;
    if (On(t.enable)) {
        kit.Set("SetToneMapFunction", F(t.exposure), F(t.gamma), I(t.type), 1.0f, kNoLimit);
        kit.Set("SetFilmicContrast", F(t.filmicContrast));
        kit.Set("SetAutoExposureEnable", kView, On(t.autoExposureEnable));
        if (On(t.autoExposureEnable)) {
            kit.Set("SetAutoExposureMiddleGray", kView, F(t.autoExposureMiddleGray), 0.0f);
            kit.Set("SetAutoExposureDelay", kView, 0, F(t.autoExposureAutoExposureDelay));
            kit.Set("SetAutoExposureAdjustment", kView, F(t.autoExposureAdaptSensitivity),
                    F(t.autoExposureAdaptScale), 8.0f, F(t.autoExposureDarkAdaptSensitivity),
                    F(t.autoExposureDarkAdaptScale), -1.0f, F(t.autoExposureLightDarkExposureBorder));
            kit.Set("SetAutoExposureMeteringArea", kView, F(t.autoExposureAutoExposureWidth),
                    F(t.autoExposureAutoExposureHeight), F(t.autoExposureAutoExposureOfsX),
                    F(t.autoExposureAutoExposureOfsY));
        }
        return;
    }
    // No on/off switch for tone mapping is sent to the kit, so off means sending fixed values that
    // replace those from the block: exposure 1, gamma 1, type -1 and a middle grey of 0.18, among
    // others.
    kit.Set("SetToneMapFunction", 1.0f, 1.0f, -1, 32.0f, kNoLimit);
    kit.Set("SetFilmicContrast", 0.5f);
    kit.Set("SetAutoExposureDelay", kView, 0, -1.0f);
    kit.Set("SetAutoExposureMiddleGray", kView, 0.18f, 0.0f);
    kit.Set("SetAutoExposureAdjustment", kView, 0.5f, 0.85f, 8.0f, -1.0f, -1.0f, -1.0f, 1.0f);
    kit.Set("SetAutoExposureMeteringArea", kView, 1.0f, 1.0f, 0.0f, 0.0f);
}

void pushGlare() {
    PPFX::IPfxContext_Dx11& kit = *state().context;
    auto& g = parameterBlock().glare;
    kit.Set("SetGlareParameters", F(g.luminance), F(g.threshold), 1, 1.0f);
    kit.Set("SetGlareBlur", F(g.blur));
    kit.Set("SetGlareType", I(g.type));
    kit.Set("SetGlareThresholdSpace", I(g.thresholdSpace));
    kit.Set("SetBloomNumLevels", I(g.bloomNumLevels));
    kit.Set("SetBloomLuminanceGamma", F(g.bloomLumicanceGamma));
    kit.Set("SetBloomRadiusScale", F(g.bloomRadiusScale));
    kit.Set("SetBloomFilterThreshold", F(g.bloomFilterThreshold));
}

void pushDistortion() {
    PPFX::IPfxContext_Dx11& kit = *state().context;
    auto& d = parameterBlock().distortion;
    kit.Set("SetLensDistortionEnable", On(d.enable));
    if (On(d.enable)) {
        kit.Set("SetLensDistortionShape", F(d.power), F(d.borderAngle), F(d.minFov), F(d.maxFov),
                F(d.pincushionAngle));
        kit.Set("SetLensDistortionFov", I(d.fovType), F(d.baseScale));
        kit.Set("SetLensDistortionEdge", F(d.eageRoundness), F(d.eageSmoothness));
    }
}

void pushLightshaft() {
    State& s = state();
    PPFX::IPfxContext_Dx11& kit = *s.context;
    auto& l = parameterBlock().lightshaft;
    kit.Set("SetLightShaftEnable", On(l.enable));
    if (On(l.enable)) {
        kit.Set("SetLightShaft", F(l.colorScaleR), F(l.colorScaleG), F(l.colorScaleB), F(l.colorScaleA),
                F(l.lightLen), F(l.glareRatio), F(l.depthThreshold), 0, F(l.angleAttenuation), F(l.noiseMask),
                F(l.noiseFrequency));
        kit.Set("SetLightShaftDiffractionRing", F(l.diffractionRing), F(l.diffractionRingRadius),
                F(l.diffractionRingAttenuation), F(l.diffractionRingSpectrumOrder),
                F(l.diffractionRingOuterColorR), F(l.diffractionRingOuterColorG),
                F(l.diffractionRingOuterColorB), F(l.diffractionRingOuterColorA));
        kit.Set("SetLightShaftColor", F(l.lightColorR), F(l.lightColorG), F(l.lightColorB), F(l.lightColorA));
        // The centre comes from setLightShaftCenter and not from the block; it stays at (0.5, 0.5)
        // until set, and returns there on a restart.
        kit.Set("SetLightShaftCenter", s.lightShaftX, s.lightShaftY);
    }
}

void pushChromaticAberration() {
    PPFX::IPfxContext_Dx11& kit = *state().context;
    auto& c = parameterBlock().chromaticAberration;
    kit.Set("SetChromaticAberrationEnable", On(c.enable));
    if (On(c.enable)) {
        kit.Set("SetChromaticAberration", I(c.samples), F(c.magDispersionX), F(c.magDispersionY),
                F(c.uniformDispersionX), F(c.uniformDispersionY), nullptr, false);
    }
}

void pushColorGrading() {
    State& s = state();
    PPFX::IPfxContext_Dx11& kit = *s.context;
    auto& g = parameterBlock().colorgrading;
    const PPFX::PfxColorSpace space{};
    kit.Set("SetColorGradingLutEnable", s.lut != nullptr);
    const bool on = On(g.enable);
    if (on && s.lut != nullptr) {
        kit.Set("SetColorGradingLut", s.lut->boundView(), 16, viewFormat(s.lut->view));
    }
    // Clears set 1 so that an adjustment from the last frame does not linger. With grading on,
    // only fields off neutral follow: saturation 0.8 with the rest untouched sends just
    // SetColorSaturation. With grading off, all are sent with their neutral values.
    kit.Set("ResetColorAdjustment", 1);
    const float hue = on ? F(g.hue) : 0.0f;
    pushColourAdjustments(kit, 1, hue, on ? F(g.saturation) : 1.0f, on ? F(g.brightness) : 1.0f,
                          on ? F(g.contrast) : 1.0f, !on);
    const float sepia = on ? F(g.sepiaTone) : 0.0f;
    if (!on || sepia != 0.0f) {
        kit.Set("SetColorSepiaTone", 1, sepia);
    }
    const float temperature = on ? F(g.colorTemperature) : 6500.0f;
    if (!on || temperature != 6500.0f) {
        kit.Set("SetColorTemperature", 1, temperature, 1.0f, true, &space);
    }
    const float white = on ? F(g.whiteBalance) : 6500.0f;
    if (!on || white != 6500.0f) {
        kit.Set("SetColorWhiteBalance", 1, white, 1.0f, true, &space);
    }
}

void pushFeedback() {
    PPFX::IPfxContext_Dx11& kit = *state().context;
    auto& f = parameterBlock().feedback;
    kit.Set("SetFeedbackEnable", On(f.enable));
    if (!On(f.enable)) {
        return;
    }
    kit.Set("SetFeedbackWeight", F(f.weight), kNoLimit, 0.0f);
    // Set 3 carries the rotation and scale, set 2 the colours, both apart from set 1 of the
    // grading. Each is reset before use, since neutral values are not sent: without the reset,
    // going back to scale 1 would leave the last scale in force.
    kit.Set("ResetColorAdjustment", 3);
    if (F(f.rot) != 0.0f) {
        kit.Set("SetFeedbackRotation", 3, F(f.rot) * kDegrees);
    }
    if (F(f.scl) != 1.0f) {
        kit.Set("SetFeedbackScale", 3, F(f.scl));
    }
    kit.Set("ResetColorAdjustment", 2);
    pushColourAdjustments(kit, 2, F(f.hue), F(f.saturation), F(f.brightness), F(f.contrast), false);
}

void pushAnamorphic() {
    PPFX::IPfxContext_Dx11& kit = *state().context;
    auto& d = parameterBlock().depthOfField;
    // The fields sit in the depth-of-field group but do not depend on its switch. The flare values
    // need both the anamorphic and the flare switch.
    kit.Set("SetAnamorphicEnable", On(d.anamorphicEnable));
    if (On(d.anamorphicEnable)) {
        kit.Set("SetAnamorphicAstigmatism", F(d.anamorphicAstigmatism));
        kit.Set("SetAnamorphicLensFlareEnable", On(d.anamorphicLensFlare));
        if (On(d.anamorphicLensFlare)) {
            kit.Set("SetAnamorphicLensFlare", F(d.anamorphicFlareLuminance),
                    F(d.anamorphicFlareGhostLuminanceScale), F(d.anamorphicFlareLength));
        }
    }
}

void pushVignette() {
    PPFX::IPfxContext_Dx11& kit = *state().context;
    auto& v = parameterBlock().vignette;
    if (!On(v.enable)) {
        kit.Set("SetVignette", 0.0f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const bool optical = On(v.enableOptical);
    // With optics off, the block's four optical fields are ignored and 0, 1, 0, 1 go out in their
    // place.
    kit.Set("SetVignetteByOptics", 1.0f, optical ? F(v.diameter) : 0.0f, optical ? F(v.distanceScale) : 1.0f,
            optical ? F(v.distanceOffset) : 0.0f, optical ? F(v.overallScale) : 1.0f, false, false, false);
}

void pushGaussianBlur() {
    state().context->Set("SetGaussianBlurEnable", On(parameterBlock().gaussianBlur.enable));
}

void pushMotionBlur() {
    PPFX::IPfxContext_Dx11& kit = *state().context;
    auto& m = parameterBlock().motionblur;
    kit.Set("SetMotionBlurEnable", On(m.enable));
    if (On(m.enable)) {
        kit.Set("SetMotionBlurType", I(m.type));
        kit.Set("SetMotionBlur", F(m.blurTimeRatio), F(m.maxBlurLength), I(m.numBaseSamples),
                I(m.maxRecurrences), F(m.sampleInterleaved));
        kit.Set("SetMotionBlurVelocityScale", 0.2f, 1.0f);
        kit.Set("SetMotionBlurVelocityThreshold", 0.01f, 0.01f, 0);
    }
}

// Only stores the values; the next pushFrame sends them. The caller keeps the history and passes
// the previous camera itself, so a call must come before each render, or the kit sees the same
// pair of cameras again.
void setCamera(float fovCurrent, const std::array<float, 16>& viewCurrent, float fovPrevious,
               const std::array<float, 16>& viewPrevious) {
    CameraBlock& c = state().camera;
    c.fovCurrent = fovCurrent;
    c.viewCurrent = viewCurrent;
    c.fovPrevious = fovPrevious;
    c.viewPrevious = viewPrevious;
}

void setLightShaftCenter(float x, float y) {
    state().lightShaftX = x;
    state().lightShaftY = y;
}

void setColorGradingLut(const Xellib::TextureRecord* record) {
    State& s = state();
    // Taking the LUT away clears it in the kit before its view is unregistered. The old record is
    // read here, so it must still be alive, and s.lut is changed only afterwards.
    if (s.lut != nullptr && record == nullptr && s.context != nullptr) {
        s.context->Set("SetColorGradingLut", nullptr, 0, 0);
        s.context->Set("UnregisterDeviceTexture", s.lut->boundView());
    }
    s.lut = record;
}

void setColorGradingTexture(const Xellib::Texture* texture) {
    // A texture's record is merely noted and sent by a later frame, so it needs no ready kit;
    // removal can call into the context and is passed on only while the kit is ready.
    if (texture != nullptr) {
        setColorGradingLut(texture->getRecord(0));
        return;
    }
    if (g_kitReady.load()) {
        setColorGradingLut(nullptr);
    }
}

const CameraBlock& camera() {
    return state().camera;
}
float focusDistance() {
    return state().focusDistance;
}
std::array<float, 2> lightShaftCenter() {
    return {state().lightShaftX, state().lightShaftY};
}
const Xellib::TextureRecord* colorGradingLut() {
    return state().lut;
}
PPFX::IPfxContext_Dx11* context() {
    return state().context;
}
bool isInitialized() {
    return state().initialized;
}
const InitializeDesc& startupDesc() {
    return state().desc;
}

namespace {
void resetYebisForTesting() {
    // finalize comes first, while the context still has its heap and allocator; only then are
    // these emptied.
    finalize();
    State& s = state();
    s.cpuHeap.init(nullptr, 0);
    s.desc = InitializeDesc{};
    s.camera = CameraBlock{};
    s.focusDistance = 0.0f;
    s.lightShaftX = s.lightShaftY = 0.5f;
    s.lut = nullptr;
    s.firstFrame = s.initialized = false;
    g_kitReady = false;
    g_allocator.heap = nullptr;
    PPFX::Testing::reset();
}
const Xellib::SingletonResetRegistration g_resetYebis(&resetYebisForTesting);
} // namespace

} // namespace Yebis

// On a restart the new heap is obtained before the old one is freed, so for a moment both exist,
// 512 MiB each. The old context must be gone by then, as it works in the heap freed here; the
// first resize callback sees to that by calling finalize.
void CYebisSystem::start(const char* function, std::int32_t cpuLine, std::int32_t gpuLine) {
    constexpr std::size_t kHeap = 0x20000000;
    void* cpu = Xellib::CpuMemAlign(16, kHeap, "PostEffect\\CYebis", function, cpuLine);
    if (_cpuHeap != nullptr) {
        Xellib::MemFree(_cpuHeap);
    }
    _cpuHeap = cpu;
    void* gpu = Xellib::GpuMemAlign(16, kHeap, "PostEffect\\CYebis", function, gpuLine);
    if (_gpuHeap != nullptr) {
        Xellib::MemFree(_gpuHeap);
    }
    _gpuHeap = gpu;
    // Heaps passed in stay the wrapper's, and finalize leaves them alone. If an allocation failed,
    // its null makes initialize allocate a heap of its own.
    Yebis::InitializeDesc desc;
    Xellib::PostEffectManager* manager = Xellib::PostEffectManager::getInstance();
    desc.width = manager->getWidth();
    desc.height = manager->getHeight();
    desc.cpuHeap = _cpuHeap;
    desc.cpuHeapSize = _cpuHeap != nullptr ? kHeap : 0;
    desc.gpuHeap = _gpuHeap;
    desc.gpuHeapSize = _gpuHeap != nullptr ? kHeap : 0;
    Yebis::initialize(&desc);
}

void CYebisSystem::Init() {
    start("CYebisSystem::Init", 320, 321);
    // Before a resize the kit is shut down, and after it start builds the kit again at the size
    // the manager then reports. The second callback holds this, so it must be cleared before the
    // object goes.
    Xellib::Hardware::getInstance()->setResizeCallbacks(
        [] {
            // The flag drops before the context is released, so code that asks kitReady first does
            // not call into it.
            Yebis::kitReady() = false;
            Yebis::finalize();
        },
        [this] { CallBackFuncAfter(); });
    Yebis::kitReady() = true;
}

void CYebisSystem::CallBackFuncAfter() {
    start("CYebisSystem::CallBackFuncAfter", 379, 380);
    Yebis::kitReady() = true;
    // The kit starts over from its initial variables; the task puts its look back on the Update
    // thread. An event already pending reaches the task as well and finds the flag.
    _restarted = true;
    if (_restartTask != nullptr && !_restartTask->eventPending()) {
        _restartTask->postEvent(kKitRestartedEvent);
    }
}

CYebisSystem::~CYebisSystem() {
    // Lowered first, so that removing a LUT through setColorGradingTexture during the teardown no
    // longer reaches the kit.
    Yebis::kitReady() = false;
    if (_started != 0) {
        Yebis::finalize();
    }
    if (_gpuHeap != nullptr) {
        Xellib::MemFree(_gpuHeap);
    }
    if (_cpuHeap != nullptr) {
        Xellib::MemFree(_cpuHeap);
    }
}
