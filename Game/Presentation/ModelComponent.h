#pragma once

#include "Common/PriorityList.h"
#include "Game/Character/EventComponent.h"
#include "Game/Presentation/BlinkComponents.h"
#include "Game/Presentation/FloatAmount.h"
#include "Game/Presentation/ModelSetting.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Xellib/Source/Graphic/Qmd/OverwriteShader.h"

#include <array>
#include <cstdint>

class CTransAlphaComponent;
class CUnrealPhysicsComponent;
namespace XelEngine::Component {
class ComponentBase;
}

// The scene model colour every new model starts from; the scene's post-effect refresh sets it.
// Update thread.
void SetModelColor(const std::array<float, 4>& colour);
const std::array<float, 4>& GetModelColor();

// Layer 1 (the scene): the variant flags get bit 0x10000000, the code stays.
class OverwriteShadow : public Xellib::OverwriteShader {
public:
    void rewrite(std::uint32_t& code, std::uint32_t& attributeMask) const override;
    static const OverwriteShadow& shared();
};

// Layer 0 (the shadow map): every model draws with "SM00" and the flags of its skin and extra bits.
class OverwriteShadowMap : public Xellib::OverwriteShader {
public:
    void rewrite(std::uint32_t& code, std::uint32_t& attributeMask) const override;
    static const OverwriteShadowMap& shared();
};

// Everything the drawing thread reads of a model, copied in the sync pass. The colour blinks' hooks
// change only this copy.
struct ModelDrawCopy {
    std::array<float, 4> baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> blinkColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> targetColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> shownColor{1.0f, 1.0f, 1.0f, 1.0f};
    float alphaProduct = 1.0f;
    std::array<float, 12> vertexColorMask{};
    float skinRate = 0.0f;
    float sticker = 0.0f;
    float dissolveValue = 0.0f;
    bool dissolveExists = false;
    bool dissolvePastDarkening = false;
    // rim, target flash, die dissolve; a blink that is not there has no hooks.
    std::array<CBlinkDraw, 3> blinks{};
    std::array<bool, 3> blinkExists{};
};

// The game's animated model: the engine's model with the named events that add and swap models, and
// the material looks put on characters, faces, weapons and parts (rims, flash, dissolve, fades, post
// volume colour, sticker, skin values). Events, update and sync on the Update/Sync threads; draw on the
// main thread reads only the copy the sync pass made.
class CModelComponent : public CEventComponent<XelEngine::Component::ModelAnim> {
public:
    static constexpr const char* kClassName = "CModelComponent";
    using DrawHook = void (*)(CModelComponent* model, Xellib::Camera* camera, int layer, bool useSynced);

    CModelComponent(IEvent* owner, const CStringHash& name);
    ~CModelComponent() override;

    void setRender(bool render, bool recursive) override;
    void setDrawLayer(int layer, bool add) override;
    void update(float step) override;
    void sync() override;
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    bool changeModel(std::uint32_t key) override;

    // The key "RenderSticker" reads; none here.
    virtual const char* GetStickerPartName() const { return nullptr; }

    void BindEvents();
    void BindSharpnessEvents(bool main);
    void UpdateColor();
    void RefreshRim();
    // Replaces the slot's tween with one towards target over seconds; nothing for a zero rate.
    void StartAlphaFade(CTransAlphaComponent*& slot, CFloatAmount& amount, float target, float seconds);
    float NearCameraAlphaTarget();

    CFloatAmount nearCameraAlpha;
    CFloatAmount fadeAlpha;
    CFloatAmount stickerAmount;
    std::array<float, 12> vertexColorMask{};
    CPriorityList rimSettings;
    CPriorityList postVolumes;
    std::array<float, 4> blinkColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> targetColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> shownColor{1.0f, 1.0f, 1.0f, 1.0f};
    CRimBlinkComponent* rimBlink = nullptr;
    CLightBlinkComponent* targetBlink = nullptr;
    CDieDissolveComponent* dieDissolve = nullptr;
    XelEngine::Component::ComponentBase* nearCameraTimer = nullptr;
    CTransAlphaComponent* nearCameraFade = nullptr;
    CTransAlphaComponent* alphaFade = nullptr;
    float dissolveSpeed = 1.0f;
    float dissolveValue = 0.0f;
    float skinRate = 0.0f;
    bool beingTargeted = false;
    bool rimEnabled = true;
    bool alive = true;
    bool dieDissolveEnabled = false;

    const ModelDrawCopy& drawCopy() const { return _draw; }
    // Tests stand in for the engine model's own draw (nullptr: the engine's).
    static void SetEngineDrawForTesting(DrawHook hook);

protected:
    // Adds a shake offset to a world matrix's translation: on the draw side the copy the sync took, the
    // live one the update writes elsewhere.
    static void AddShake(Xellib::Matrix44& out, const Xellib::Vector4& live, const Xellib::Vector4& drawn);

private:
    bool ForThisComponent(const void* request) const;
    void AddModel(const AddModelRequest& request);
    void AddRim(CModelRimSetting& setting);
    void RemoveRim(CModelRimSetting& setting);
    void PostVolumeChanged();
    void RenderSticker(void* timelineEvent);
    void DeleteChild(XelEngine::Component::ComponentBase*& child);
    void DrawEngineModel(Xellib::Camera* camera, int layer, bool useSynced);
    void DrawLayerOne(Xellib::Camera* camera, bool useSynced);

    ModelDrawCopy _draw;
};

// Sets a shader constant on the drawing thread (the constant engine unless a test records them).
using ModelConstantWriter = void (*)(std::int32_t type, std::uint32_t nameHash, const void* values,
                                     std::uint32_t count);
void SetModelConstantWriterForTesting(ModelConstantWriter writer);
