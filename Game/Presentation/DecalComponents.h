#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Xellib/Source/Graphic/DeferredDecal.h"

#include <array>
#include <mutex>
#include <vector>

namespace Xellib {
class Texture;
}
class CDecalComponentImpl;

// Owns one deferred decal renderer and draws it in draw layer 8 over the captured scene. Its pool is
// shared by the Update thread (spawning) and the drawing thread (draw): both hold the recursive mutex.
class CDecalRendererComponent : public CComponentExtension<XelEngine::GameObject> {
public:
    static constexpr const char* kClassName = "CDecalRendererComponent";

    explicit CDecalRendererComponent(std::int32_t capacity);
    ~CDecalRendererComponent() override;

    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    Xellib::DeferredDecal& renderer() { return _renderer; }
    std::recursive_mutex& mutex() { return _mutex; }

private:
    Xellib::DeferredDecal _renderer;
    std::recursive_mutex _mutex;
};

// A visible decal: its implementation child holds the pooled decal object and keeps it in step with
// this component's transform, colour and visibility. Update thread.
class CDecalComponent : public CComponentExtension<XelEngine::GameObject> {
public:
    static constexpr const char* kClassName = "CDecalComponent";

    // Without a handle a new decal object is taken from the renderer's pool.
    CDecalComponent(CDecalRendererComponent* renderer, Xellib::LightHandle decal);

    void setRender(bool render, bool recursive) override;
    virtual void SetColor(const std::array<float, 4>& color);
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    CDecalComponentImpl* impl() const { return _impl; }

private:
    CDecalComponentImpl* _impl;
};

// Holds one pooled decal object. The colour given to it is (r, g, b, a x shown x render factor): a new
// decal stays invisible until its first update has placed it. Update thread; the decal object's writes
// take the renderer's mutex, since the drawing thread reads the pool.
class CDecalComponentImpl : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    static constexpr const char* kClassName = "CDecalComponentImpl";

    CDecalComponentImpl(CDecalRendererComponent* renderer, Xellib::LightHandle decal);
    ~CDecalComponentImpl() override;

    void setRender(bool render, bool recursive) override;
    void update(float step) override;
    // The decal box's far face sits at the component's position; it projects along the component's
    // forward axis with the world scale as width, height and depth.
    void updateTransform() override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    void SetTexture(const Xellib::Texture* texture);
    void SetColor(const std::array<float, 4>& color);
    // The colour as the decal object has it.
    std::array<float, 4> AppliedColor() const;
    const Xellib::LightHandle& decal() const { return _decal; }

private:
    void PushColor();

    Xellib::LightHandle _decal;
    const Xellib::Texture* _texture = nullptr;
    std::array<float, 4> _color{1.0f, 1.0f, 1.0f, 1.0f};
    float _shown = 0.0f;
    float _renderFactor = 1.0f;
    CDecalRendererComponent* _renderer;
};

// A decal on the field, optionally with a lifetime after which it is removed; with the fade flag its
// alpha falls as 1 - (elapsed / lifetime)^4. Update thread.
class CFieldDecalComponent : public CDecalComponent {
public:
    static constexpr const char* kClassName = "CFieldDecalComponent";

    CFieldDecalComponent(CDecalRendererComponent* renderer, Xellib::LightHandle decal);

    void update(float step) override;
    void SetColor(const std::array<float, 4>& color) override;
    // Ignored once a lifetime is set.
    void SetLifeTime(float seconds);
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    std::array<float, 4> ownColor{0.0f, 0.0f, 0.0f, 1.0f};
    float lifeTime = 0.0f;
    float elapsed = 0.0f;
    bool fade = false;

private:
    void ApplyFade();
};

// A field decal below the renderer showing the texture; null when the pool is spent. Update thread.
CFieldDecalComponent* SpawnFieldDecal(CDecalRendererComponent* renderer, const Xellib::Texture* texture);

// The one renderer of blood decals (pool of 300, shader "BLD0"); null when none. Update thread.
void CreateBloodDecalRenderer();
void DestroyBloodDecalRenderer();
CDecalRendererComponent* BloodDecalRenderer();

// Collect every live decal, respectively field decal; true when any was found. Update thread.
bool FindDecalComponents(std::vector<XelEngine::Component::ComponentBase*>& found);
bool FindFieldDecalComponents(std::vector<XelEngine::Component::ComponentBase*>& found);
// Deactivates every decal; a decal without a parent is also deleted (one below a renderer goes with
// its renderer). Update thread.
void ClearDecalComponents();
// Deactivates and deletes every field decal. Update thread.
void ClearFieldDecals();
