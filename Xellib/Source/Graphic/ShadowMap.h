#pragma once

#include <cstdint>
#include <memory>

namespace Xellib {

template <class T> class Singleton;
class ColorTarget;
class DepthTarget;
class RenderTarget;

// What ShadowMap::setup is given (16 bytes).
struct ShadowMapDesc {
    std::uint32_t width = 2048;
    std::uint32_t height = 2048;
    std::uint32_t reserved = 1; // kept, not used
    std::uint8_t variance = 0;  // 1: blurred variance targets, 0: plain depth
    std::uint8_t padding[3] = {};
};
static_assert(sizeof(ShadowMapDesc) == 16);

// Draws the target's texture into that rectangle of the 1920x1080 virtual screen (2D batcher, "2D00",
// depth testing off). Drawing thread.
void drawTargetToScreen(RenderTarget* target, float x, float y, float width, float height);
// Clamped anisotropic sampler on the slot, then the target's texture bound to it. Drawing thread.
void bindShadowTexture(RenderTarget* target, std::int32_t slot);

// The directional light's shadow map: a front object over its current implementation, which is the
// shared no-shadow default until setup is given a description (a depth or a variance map).
// Threads: drawing thread (the passes run inside the draw of the shadow layer); setup where the owner is
// built and destroyed, never during a pass.
class ShadowMap {
public:
    // The no-shadow base; its passes and screen draws do nothing.
    class Impl {
    public:
        Impl() = default;
        // The defaults with the description's four fields over the first four.
        explicit Impl(const ShadowMapDesc& desc);
        Impl(const Impl&) = delete;
        Impl& operator=(const Impl&) = delete;

        virtual ~Impl();
        virtual void beginShadowMapPass() {}
        virtual void endShadowMapPass() {}
        virtual void setShadowBlurSigma(float sigma) { _blurSigma = sigma; }
        virtual void setDepthTextureSlot(std::int32_t slot) { _depthSlot = slot; }
        virtual void setColourTextureSlot(std::int32_t slot) { _colourSlot = slot; }
        virtual void drawColourTarget(float x, float y, float width, float height) {}
        virtual void drawDepthTarget(float x, float y, float width, float height) {}

        std::uint32_t getWidth() const { return _width; }
        std::uint32_t getHeight() const { return _height; }
        std::uint32_t getReserved() const { return _reserved; }
        bool isVariance() const { return _variance != 0; }
        float getBlurSigma() const { return _blurSigma; }
        std::int32_t getDepthTextureSlot() const { return _depthSlot; }
        std::int32_t getColourTextureSlot() const { return _colourSlot; }
        std::int32_t getSavedWidth() const { return _savedWidth; }
        std::int32_t getSavedHeight() const { return _savedHeight; }
        // The targets (null in the base); colour index 1 is the variance map's blur work target.
        virtual DepthTarget* getDepthTarget() { return nullptr; }
        virtual ColorTarget* getColourTarget(int index) { return nullptr; }

    protected:
        // Pass start: slots unbound, targets bound, screen size saved and set, targets cleared.
        void beginPass(ColorTarget& colour, DepthTarget& depth);
        // Screen size back, scene target bound, both shadow textures bound to their slots.
        void endPass(ColorTarget& colour, DepthTarget& depth);

    private:
        friend class Singleton<Impl>;

        std::uint32_t _width = 2048;
        std::uint32_t _height = 2048;
        std::uint32_t _reserved = 1;
        std::uint8_t _variance = 0;
        float _blurSigma = 3.0f;
        std::int32_t _savedWidth = 1920;
        std::int32_t _savedHeight = 1080;
        std::int32_t _depthSlot = 14;
        std::int32_t _colourSlot = 15;
    };

    ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;
    virtual ~ShadowMap();

    // Drops the current implementation (never the shared default), then makes a variance or a depth
    // implementation from the description; none leaves the shared default current.
    void setup(const ShadowMapDesc* desc);

    void beginShadowMapPass() { _impl->beginShadowMapPass(); }
    void endShadowMapPass() { _impl->endShadowMapPass(); }
    void setShadowBlurSigma(float sigma) { _impl->setShadowBlurSigma(sigma); }
    void setDepthTextureSlot(std::int32_t slot) { _impl->setDepthTextureSlot(slot); }
    void setColourTextureSlot(std::int32_t slot) { _impl->setColourTextureSlot(slot); }
    void drawColourTarget(float x, float y, float width, float height) {
        _impl->drawColourTarget(x, y, width, height);
    }
    void drawDepthTarget(float x, float y, float width, float height) {
        _impl->drawDepthTarget(x, y, width, height);
    }

    Impl* getImpl() const { return _impl; }
    // The process-wide no-shadow implementation, created on first use.
    static Impl* sharedDefault();

private:
    Impl* _impl; // owned unless it is the shared default
    // Kept apart from the pointer: after a test reset the shared default is another object.
    bool _owned = false;
};

// What both shadow maps draw into: a two-channel float colour target and its depth buffer, both of the
// described size.
class TargetShadowMapImpl : public ShadowMap::Impl {
public:
    ~TargetShadowMapImpl() override;
    void beginShadowMapPass() override;
    void endShadowMapPass() override;
    void drawColourTarget(float x, float y, float width, float height) override;
    void drawDepthTarget(float x, float y, float width, float height) override;
    DepthTarget* getDepthTarget() override { return _depth.get(); }
    ColorTarget* getColourTarget(int index) override { return index == 0 ? _colour.get() : nullptr; }

protected:
    explicit TargetShadowMapImpl(const ShadowMapDesc& desc);

private:
    std::unique_ptr<DepthTarget> _depth;
    std::unique_ptr<ColorTarget> _colour;
};

// Depth from the light.
class DepthShadowMapImpl final : public TargetShadowMapImpl {
public:
    explicit DepthShadowMapImpl(const ShadowMapDesc& desc) : TargetShadowMapImpl(desc) {}
};

// Depth moments blurred by the shared Gaussian blur through a second colour target of the same size.
class VarianceShadowMapImpl final : public TargetShadowMapImpl {
public:
    explicit VarianceShadowMapImpl(const ShadowMapDesc& desc);
    ~VarianceShadowMapImpl() override;
    void endShadowMapPass() override;
    ColorTarget* getColourTarget(int index) override;

private:
    std::unique_ptr<ColorTarget> _work;
};

} // namespace Xellib
