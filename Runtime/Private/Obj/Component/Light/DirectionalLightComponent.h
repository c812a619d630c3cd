#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/Graphic/ShadowCamera.h"
#include "Xellib/Source/Graphic/ShadowMap.h"

#include <atomic>
#include <cstdint>

namespace XelEngine::Component {

// The engine's one directional (sun) light: its world +Z is the light direction. It owns the shadow map
// and the shadow camera, registers itself as the component manager's directional light (which puts draw
// layer 0, the shadow layer, first) and its shadow camera as layer 0's camera. The manager calls the two
// pass operations around the draw of layer 0.
// Threads: constructed and destroyed on the Update thread (or the Sync thread in the sync phase); the
// passes run on the main thread inside the manager's draw of layer 0. The shadow settings below may be
// set from any thread: they are taken into the shadow camera when the next pass starts, so the drawing
// thread never reads a half-written value.
class DirectionalLightComponent : public ComponentBase {
public:
    // None: the shadow map keeps its no-shadow default.
    explicit DirectionalLightComponent(const Xellib::ShadowMapDesc* desc = nullptr);
    ~DirectionalLightComponent() override;

    // Light direction from world +Z, fit to draw layer 1's camera, "ShadowBias", shadow-map pass start.
    // Main thread, before layer 0.
    virtual void beginShadowPass();
    // Shadow-map pass end, then "ShadowMatrix" = the shadow camera's view-projection. Main thread, after
    // layer 0.
    virtual void endShadowPass();

    // World basis +X = normalise(direction x up), +Y = normalise(direction x +X), +Z = direction, at the
    // current world position. A direction along up gives a degenerate basis. Update thread.
    void setDirectionUp(const Xellib::Vector4& direction, const Xellib::Vector4& up);
    // setDirectionUp with the current world +Y. Update thread.
    void setDirection(const Xellib::Vector4& direction);

    // Shadow settings. Any thread; the shadow camera takes them at every beginShadowPass.
    void setShadowBias(float bias) { _bias.store(bias, std::memory_order_relaxed); }
    float getShadowBias() const { return _bias.load(std::memory_order_relaxed); }
    // The shadow camera's far distance: how much of the view the shadow covers (10 at first).
    void setShadowFar(float distance) { _far.store(distance, std::memory_order_relaxed); }
    float getShadowFar() const { return _far.load(std::memory_order_relaxed); }
    void setShadowDepthMargin(float margin) { _depthMargin.store(margin, std::memory_order_relaxed); }
    float getShadowDepthMargin() const { return _depthMargin.load(std::memory_order_relaxed); }
    void setShadowWarp(bool warp) { _warp.store(warp, std::memory_order_relaxed); }
    bool getShadowWarp() const { return _warp.load(std::memory_order_relaxed); }

    // Main thread while no pass runs. Far, depth margin and warp are overwritten from the settings
    // above at every pass; the bounds and the light direction's owner is this component.
    Xellib::ShadowMap& getShadowMap() { return _shadowMap; }
    Xellib::ShadowCamera& getShadowCamera() { return _shadowCamera; }

private:
    Xellib::ShadowMap _shadowMap;
    Xellib::ShadowCamera _shadowCamera;
    std::uint32_t _shadowMatrixHash;
    std::uint32_t _shadowBiasHash;
    std::atomic<float> _bias{0.0f};
    std::atomic<float> _far;
    std::atomic<float> _depthMargin;
    std::atomic<bool> _warp;
};

} // namespace XelEngine::Component
