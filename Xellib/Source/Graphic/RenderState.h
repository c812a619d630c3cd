#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace Xellib {

template <class T> class Singleton;

// The cached fixed-function state: callers edit the pending description and call apply; only the parts
// that differ from what was last given to Direct3D are set, each description's state object made once
// and kept. Samplers are applied
// one slot at a time, when a texture is bound to the slot. Main (drawing) thread only.
// Lifecycle: constructed with defaults -> initialize (blend presets) -> per frame resetFrame, edits,
// apply, applySampler -> releaseBlendStates.
class RenderState {
public:
    static constexpr int kSamplerCount = 16;
    static constexpr int kBlendPresetCount = 11;
    static constexpr std::int32_t kBlendNone = 5;

    // Index words; the tables that turn them into Direct3D values are in the source.
    struct Sampler {
        std::int32_t mipFilter = 0;
        std::int32_t filter = 1;
        std::int32_t spare0 = 1;
        std::int32_t addressU = 0;
        std::int32_t addressV = 0;
        std::int32_t addressW = 0;
        std::int32_t anisotropy = 0;
        std::int32_t spare1 = 0;
        float mipLodBias = 0.0f;
    };

    struct Description {
        std::int32_t blendEnable = 0;
        std::int32_t blendMode = 0;
        float blendParam = 0.0f; // compared for changes, never given to Direct3D
        std::int32_t depthEnable = 1;
        std::int32_t depthWrite = 1;
        std::int32_t stencilEnable = 0;
        std::int32_t depthFunc = 3;
        std::int32_t stencilFunc = 0;
        std::array<std::int32_t, 3> depthSpare{0, 1, 0};
        std::int32_t stencilRef = 0;
        std::int32_t stencilFailOp = 2;
        std::int32_t stencilPassOp = 2;
        std::int32_t stencilDepthFailOp = 2;
        std::int32_t cullMode = 2;
        std::int32_t frontFace = 0;
        std::int32_t depthBiasEnable = 0;
        float slopeScaledDepthBias = 0.0f;
        float depthBias = 0.0f; // truncated to an integer when used
        std::int32_t fillMode = 0;
        std::array<Sampler, kSamplerCount> samplers{};
    };

    static RenderState* getInstance();

    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;
    virtual ~RenderState();
    virtual const char* getClassName() const { return "RenderState"; }

    // Framework start-up: creates the eleven blend presets and sets the sampler words to their defaults.
    void initialize();
    // Start of every frame's drawing: pending state back to the defaults and forced onto the device.
    void resetFrame();
    // Sets the blend, depth-stencil and rasterizer parts that differ from the applied ones.
    void apply();
    // Builds and sets the sampler of one slot when its words changed (or when forced).
    void applySampler(int slot, bool force);
    // Shutdown: releases the blend presets and the kept states.
    void releaseBlendStates();

    Description& pending() { return _pending; }
    const Description& applied() const { return _applied; }
    bool isInitialized() const;

private:
    friend class Singleton<RenderState>;
    RenderState();

    struct Impl;
    std::unique_ptr<Impl> _impl;
    Description _pending;
    Description _applied;
};

} // namespace Xellib
