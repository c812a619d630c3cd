/*
 * Turns named events into the look of an animated model and draws it from a snapshot. Event
 * handlers change the fields or create child components (blinks, fades, tweens, soft bodies),
 * several of them held in slot pointers so that a new one replaces the old. Each update eases the
 * shown colour towards the target, sync then copies what drawing needs into _draw, and draw works
 * from that copy apart from the second-pass flag. Shader constants go out through one replaceable
 * writer, and those set for a single draw are put back by guard objects.
 */
#include "Game/Presentation/ModelComponent.h"
#include "Game/Camera/CameraZoom.h"

#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "Game/Presentation/Physics/ModelAffector.h"
#include "Game/Presentation/TransAlphaComponent.h"
#include "Game/Presentation/UnrealPhysicsComponent.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>
#include <limits>

namespace {

using XelEngine::Component::ComponentBase;

struct SceneModelColour {
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
};
std::array<float, 4>& sceneModelColour() {
    return Xellib::Singleton<SceneModelColour>::instance().colour;
}

void writeToConstantEngine(std::int32_t type, std::uint32_t nameHash, const void* values,
                           std::uint32_t count) {
    Xellib::ConstantEngine::getInstance()->set(type, nameHash, values, count);
}

// Both pointers are process-wide, so a replacement affects every model until it is set back or the
// singleton reset runs resetHooks.
ModelConstantWriter g_constantWriter = &writeToConstantEngine;
CModelComponent::DrawHook g_engineDraw = nullptr;

void resetHooks() {
    g_constantWriter = &writeToConstantEngine;
    g_engineDraw = nullptr;
}

const Xellib::SingletonResetRegistration g_resetModelComponent(&resetHooks);

const std::uint32_t kVertexColorMask = Xellib::hashName("VertexColorMask");
const std::uint32_t kColorScale = Xellib::hashName("ColorScale");
const std::uint32_t kProgramSkinParam = Xellib::hashName("ProgramSkinParam");

void setFloat4(std::uint32_t name, const std::array<float, 4>& value) {
    g_constantWriter(Xellib::ConstantEngine::kFloat4, name, value.data(), 1);
}

// The rgb of target from base and blink; its alpha is the product of the two alpha amounts.
void blendColour(std::array<float, 4>& target, const std::array<float, 4>& base,
                 const std::array<float, 4>& blink, float alpha) {
    // The blink's alpha is its strength and its rgb multiplies the base. With base 0.8, blink 0.5
    // and k 0.5 the result is 0.4 + 0.2 = 0.6; a white blink leaves the base unchanged at any
    // strength.
    const float k = blink[3];
    for (int i = 0; i < 3; ++i) {
        target[i] = base[i] * (1.0f - k) + blink[i] * base[i] * k;
    }
    target[3] = alpha;
}

// The hooks of the copied blinks: constants set before the draw and reset after it in reverse order,
// even when the draw throws; the colour blinks change only the draw copy.
class BlinkHooks {
public:
    explicit BlinkHooks(ModelDrawCopy& copy) : _copy(copy) {
        for (std::size_t i = 0; i < copy.blinks.size(); ++i) {
            if (!copy.blinkExists[i]) {
                continue;
            }
            const CBlinkDraw& blink = copy.blinks[i];
            // A colour blink edits the draw copy and needs no undo, because the copy is dropped
            // after the draw. Any other blink writes a shader constant that outlives the draw, so
            // the destructor must write its offColor. When two colour blinks are present, the
            // later index sets the colour.
            if (blink.colour) {
                copy.blinkColor = blink.onColor;
                blendColour(copy.targetColor, copy.baseColor, copy.blinkColor, copy.alphaProduct);
                copy.shownColor[3] = copy.alphaProduct;
            } else {
                setFloat4(blink.constantName, blink.onColor);
            }
            _begun[i] = true;
        }
    }
    ~BlinkHooks() {
        // Counts 2, 1, 0: the test reads i before the decrement, so the unsigned index never wraps
        // inside the body.
        for (std::size_t i = _copy.blinks.size(); i-- > 0;) {
            if (_begun[i] && !_copy.blinks[i].colour) {
                setFloat4(_copy.blinks[i].constantName, _copy.blinks[i].offColor);
            }
        }
    }

private:
    ModelDrawCopy& _copy;
    std::array<bool, 3> _begun{};
};

// "VertexColorMask" goes back to zeros whenever it was set, also when the draw throws.
struct VertexMaskReset {
    ~VertexMaskReset() {
        const std::array<float, 12> zeros{};
        g_constantWriter(Xellib::ConstantEngine::kFloatArray, kVertexColorMask, zeros.data(), 12);
    }
};

} // namespace

// Models that already exist keep their colour. They pick up the new one only when their post
// volumes next change and the list is then empty.
void SetModelColor(const std::array<float, 4>& colour) {
    sceneModelColour() = colour;
}

const std::array<float, 4>& GetModelColor() {
    return sceneModelColour();
}

void SetModelConstantWriterForTesting(ModelConstantWriter writer) {
    // Null selects the constant engine again, so callers of g_constantWriter need no null check.
    g_constantWriter = writer != nullptr ? writer : &writeToConstantEngine;
}

void CModelComponent::SetEngineDrawForTesting(DrawHook hook) {
    g_engineDraw = hook;
}

void OverwriteShadow::rewrite(std::uint32_t& code, std::uint32_t& attributeMask) const {
    attributeMask |= 0x10000000u;
}

const OverwriteShadow& OverwriteShadow::shared() {
    static const OverwriteShadow shader;
    return shader;
}

void OverwriteShadowMap::rewrite(std::uint32_t& code, std::uint32_t& attributeMask) const {
    // The incoming mask is read completely before it is replaced, since none of its other bits may
    // reach the shadow shader. Bit 0x2 adds 0x6, bit 0x400 adds 0x7E0 and bit 0x8 adds 0x18: a
    // mask of 0xA gives 0x10007 | 0x18 = 0x1001F.
    const bool skin = (attributeMask & 0x2u) != 0;
    const bool extra = (attributeMask & 0x400u) != 0;
    std::uint32_t flags = skin ? (extra ? 0x107E7u : 0x10007u) : (extra ? 0x107E1u : 0x10001u);
    if ((attributeMask & 0x8u) != 0) {
        flags |= 0x18u;
    }
    code = Xellib::shaderCode("SM00");
    attributeMask = flags;
}

const OverwriteShadowMap& OverwriteShadowMap::shared() {
    static const OverwriteShadowMap shader;
    return shader;
}

CModelComponent::CModelComponent(IEvent* owner, const CStringHash& name) : CEventComponent(owner, name) {
    // The event data is a component name, so on a hub shared by several models only the named one
    // reacts. The handler changes the permission and applies the last requested state again, so
    // "Show" does not reveal a model whose own request is to stay hidden.
    Bind(CHashWrap("Show"), [this](void* data) {
        if (data != nullptr &&
            static_cast<const CHashWrap*>(data)->GetHash() == GetComponentName().GetHash()) {
            extensionFlags[kRenderSet + kAllowed] = true;
            setRender(extensionFlags[kRenderSet + kRequested], false);
        }
        return false;
    });
    Bind(CHashWrap("Hide"), [this](void* data) {
        if (data != nullptr &&
            static_cast<const CHashWrap*>(data)->GetHash() == GetComponentName().GetHash()) {
            extensionFlags[kRenderSet + kAllowed] = false;
            setRender(extensionFlags[kRenderSet + kRequested], false);
        }
        return false;
    });
    setLayerShader(1, &OverwriteShadow::shared());
    setLayerShader(0, &OverwriteShadowMap::shared());
    // The limits must be in place before Set, which clamps to them. Both alphas start at 1, fully
    // visible, and the sticker starts at 0.
    for (CFloatAmount* amount : {&nearCameraAlpha, &fadeAlpha, &stickerAmount}) {
        amount->min = 0.0f;
        amount->SetMax(1.0f);
        amount->Set(amount == &stickerAmount ? amount->min : amount->max, true, true);
    }
    setUserName(name.GetString());

    Bind(CHashWrap("AddModel"), [this](void* data) {
        if (ForThisComponent(data)) {
            AddModel(*static_cast<const AddModelRequest*>(data));
        }
        return false;
    });
    Bind(CHashWrap("SwapModel"), [this](void* data) {
        if (ForThisComponent(data)) {
            changeModel(static_cast<const AddModelRequest*>(data)->modelId);
        }
        return false;
    });
    Bind(CHashWrap("SwapModelTexture"), [this](void* data) {
        if (ForThisComponent(data)) {
            const auto* request = static_cast<const AddModelRequest*>(data);
            replaceTexture(request->textures, request->modelId);
        }
        return false;
    });
    // The comma expression does the work and then yields false as the handler's result. The flag
    // counts for one update only, which consumes it.
    Bind(CHashWrap("BeingTargeted"), [this](void*) { return beingTargeted = true, false; });
    Bind(CHashWrap("StartAuraBlue"), [this](void*) { return AddRim(ModelRimSettings::BlueAura), false; });
    Bind(CHashWrap("BreakBalance"), [this](void*) { return AddRim(ModelRimSettings::BalanceBreak), false; });
    Bind(CHashWrap("StartStun"), [this](void*) { return AddRim(ModelRimSettings::Stun), false; });
    Bind(CHashWrap("RecoveryBalance"),
         [this](void*) { return RemoveRim(ModelRimSettings::BalanceBreak), false; });
    Bind(CHashWrap("EndStun"), [this](void*) { return RemoveRim(ModelRimSettings::Stun), false; });
    // A second event restarts the dissolve, as the old component is deleted first. The speed is
    // taken once at creation, so an "UpdateDamage" has to arrive before this event to influence
    // it.
    Bind(CHashWrap("StartDeadFadeOut"), [this](void*) {
        if (dieDissolveEnabled) {
            DeleteSlotComponent(dieDissolve);
            dieDissolve = XelEngine::createComponent<CDieDissolveComponent>(true, this);
            attachChild(dieDissolve);
            dieDissolve->speed = dissolveSpeed;
        }
        return false;
    });
    Bind(CHashWrap("UpdateDamage"), [this](void* data) {
        if (data != nullptr) {
            dissolveSpeed = static_cast<const HitRecord*>(data)->berserk != 0 ? 2.5f : 1.0f;
        }
        return false;
    });
    // Disabling rims or dying empties the rim list in RefreshRim. Enabling or reviving therefore
    // brings back no earlier rim; it has to be added again.
    Bind(CHashWrap("EnableRim"), [this](void*) { return rimEnabled = true, RefreshRim(), false; });
    Bind(CHashWrap("DisableRim"), [this](void*) { return rimEnabled = false, RefreshRim(), false; });
    Bind(CHashWrap("Revive"), [this](void*) { return alive = true, RefreshRim(), false; });
    Bind(CHashWrap("Dead"), [this](void*) { return alive = false, RefreshRim(), false; });
    Bind(CHashWrap("UnrealPhysics"), [this](void*) {
        // No slot is kept for this child, so each event adds another one; the destructor finds
        // them by type among the children.
        auto* thrown = XelEngine::createComponent<CUnrealPhysicsComponent>(true);
        attachChild(thrown);
        thrown->Start(EventObject());
        return false;
    });
    Bind(CHashWrap("EnableDieDissolve"), [this](void*) { return dieDissolveEnabled = true, false; });
    Bind(CHashWrap("DisableDieDissolve"), [this](void*) { return dieDissolveEnabled = false, false; });
    Bind(CHashWrap("EnableNearCameraAlpha"), [this](void*) {
        DeleteSlotComponent(nearCameraTimer);
        nearCameraTimer = StartNearCameraTimer(this, 0.1f);
        return false;
    });
    Bind(CHashWrap("DisableNearCameraAlpha"),
         [this](void*) { return DeleteSlotComponent(nearCameraTimer), false; });
    // Shared by two events. The amount drops to 0 and UpdateColor applies that at once, so the
    // model is invisible before the fade starts; it then rises to 1 in 0.3 seconds.
    const auto fadeIn = [this](void*) {
        fadeAlpha.Set(0.0f, false, true);
        UpdateColor();
        StartAlphaFade(alphaFade, fadeAlpha, 1.0f, 0.3f);
        return false;
    };
    Bind(CHashWrap("AlphaFadeIn"), fadeIn);
    Bind(CHashWrap("AlphaFadeOut"), [this](void*) {
        fadeAlpha.Set(1.0f, false, true);
        UpdateColor();
        StartAlphaFade(alphaFade, fadeAlpha, 0.0f, 0.3f);
        return false;
    });
    Bind(CHashWrap("OnAfterTeleportAction"), fadeIn);
    Bind(CHashWrap("OffBeforeTeleportAction"), [this](void*) {
        fadeAlpha.Set(0.0f, false, true);
        UpdateColor();
        return false;
    });
    Bind(CHashWrap("StartPostVolume"), [this](void* data) {
        // The list entry is identified by the address of postEffect, so "EndPostVolume" must carry
        // the same setting object as the start event; an equal copy would not match.
        if (data != nullptr && postVolumes.Add(&static_cast<CPostVolumeSetting*>(data)->postEffect,
                                               static_cast<CPostVolumeSetting*>(data)->postEffect.priority)) {
            PostVolumeChanged();
        }
        return false;
    });
    Bind(CHashWrap("EndPostVolume"), [this](void* data) {
        if (data != nullptr && postVolumes.Remove(&static_cast<CPostVolumeSetting*>(data)->postEffect)) {
            PostVolumeChanged();
        }
        return false;
    });
    Bind(CHashWrap("RenderSticker"), [this](void* data) { return RenderSticker(data), false; });

    // All three start equal, so a new model shows the scene colour immediately instead of easing
    // into it from white.
    baseColor = targetColor = shownColor = sceneModelColour();
}

CModelComponent::~CModelComponent() {
    // The children go after this object's fields: the colour blinks must not restore into them.
    for (ComponentBase* child : getChildren()) {
        // Each branch cuts the pointers a child holds into this object. Any new child type that
        // keeps a pointer to a field or slot of the model needs its own branch here.
        if (auto* blink = dynamic_cast<CColorBlinkComponent*>(child)) {
            blink->target = nullptr;
        } else if (auto* fade = dynamic_cast<CTransAlphaComponent*>(child)) {
            fade->model = nullptr;
            fade->slot = nullptr;
            fade->tween.amount = nullptr;
        } else if (auto* tween = dynamic_cast<CTransAmountComponent*>(child)) {
            tween->tween.amount = nullptr;
        } else if (auto* thrown = dynamic_cast<CUnrealPhysicsComponent*>(child)) {
            thrown->ReleaseOwner();
        }
    }
    // The lists refer to settings owned elsewhere, so they are emptied here without deleting the
    // settings.
    rimSettings.Clear();
    postVolumes.Clear();
}

void CModelComponent::registerClassNames() {
    ModelAnim::registerClassNames();
    registerClassName(kClassName);
}

bool CModelComponent::ForThisComponent(const void* request) const {
    if (request == nullptr) {
        return false;
    }
    const std::uint32_t target = static_cast<const AddModelRequest*>(request)->targetName.GetHash();
    // A hash of 0 names nobody. Without the first test, a request with no target would match every
    // component whose own name hash is 0.
    return target != 0 && target == GetComponentName().GetHash();
}

bool CModelComponent::changeModel(std::uint32_t key) {
    // If the engine model refuses the key, no event goes out and the affectors keep their state.
    if (!ModelAnim::changeModel(key)) {
        return false;
    }
    // Only the shown model's soft body simulates: every affector of this component is gated anew.
    // The affectors' handlers sit on the owner's hub, where the component's handlers are registered.
    IEvent* hub = GetParent();
    (hub != nullptr ? hub : static_cast<IEvent*>(this))->Send(CHashWrap("ChangeModel"), this);
    return true;
}

void CModelComponent::AddModel(const AddModelRequest& request) {
    if (request.model != nullptr) {
        setModel(request.model, request.textures, request.modelId);
    }
    // The physics part does not depend on the model pointer: a request with a null model and
    // hasPhysics set still creates an affector for its modelId.
    if (!request.hasPhysics) {
        return;
    }
    auto* affector = XelEngine::createComponent<Physics::ModelAffector>(
        true, request.physicsTag, request.physicsCollisionTag, request.bustPhysics,
        static_cast<std::int32_t>(request.bustIndex));
    attachChild(affector);
    // Copied out of the request, because the handlers below run long after the sender's request
    // may be gone.
    const std::uint32_t modelId = request.modelId;
    const auto current = [this, modelId] {
        // The sign is tested before the cast; otherwise a key of -1 would become 0xFFFFFFFF and
        // could equal a model id.
        return getCurrentKey() >= 0 && static_cast<std::uint32_t>(getCurrentKey()) == modelId;
    };
    affector->setActive(current());
    // Both handlers hold the raw affector pointer, so the affector must stay alive as long as they
    // are bound.
    Bind(CHashWrap("PhysicsNormalize"),
         [affector](void* data) { return affector->onPhysicsNormalize(data); });
    Bind(CHashWrap("ChangeModel"), [this, affector, current](void* data) {
        // Other models on the same hub send this event too; the sender's address in data tells
        // this model's own change from theirs.
        if (data == static_cast<void*>(this)) {
            affector->setActive(current());
        }
        return false;
    });
}

void CModelComponent::AddRim(CModelRimSetting& setting) {
    // A rim added while the model is dead or rims are disabled does not wait for later: the
    // refresh clears the list again.
    if (rimSettings.Add(&setting, static_cast<std::uint32_t>(setting.priority))) {
        RefreshRim();
    }
}

void CModelComponent::RemoveRim(CModelRimSetting& setting) {
    if (rimSettings.Remove(&setting)) {
        RefreshRim();
    }
}

void CModelComponent::RefreshRim() {
    // Clearing the list leaves no top entry, so the code below also removes the running blink.
    if (!(alive && rimEnabled)) {
        rimSettings.Clear();
    }
    auto* top = rimSettings.TopAs<CModelRimSetting>();
    if (top == nullptr) {
        DeleteSlotComponent(rimBlink);
        return;
    }
    // One blink component serves all rims. When the top entry changes, the existing child takes
    // over the new values instead of being replaced.
    if (rimBlink == nullptr) {
        rimBlink = XelEngine::createComponent<CRimBlinkComponent>(true);
        attachChild(rimBlink);
    }
    rimBlink->setting.CopyValues(*top);
    rimBlink->period *= top->periodScale;
}

void CModelComponent::PostVolumeChanged() {
    if (auto* top = postVolumes.TopAs<CPostEffectHandle>()) {
        // Only the highest entry counts; colours of overlapping volumes are not mixed. With no
        // volume left, the scene colour is read afresh, so a change made in the meantime is picked
        // up.
        baseColor = top->settings.secondColour;
    } else {
        baseColor = sceneModelColour();
    }
    UpdateColor();
}

void CModelComponent::RenderSticker(void* data) {
    if (data == nullptr) {
        return;
    }
    const auto& event = *static_cast<const XelEngine::sEvent*>(data);
    const char* key = GetStickerPartName();
    // The event addresses this model by holding a true flag under its part name; a null name is
    // passed as an empty key, never as null.
    if (!event.getBool(key != nullptr ? key : "")) {
        return;
    }
    const float alpha = event.getFloat("alpha");
    const float frame = event.getFloat("frame");
    // Zero or negative frames mean an immediate change, which also keeps the division below away
    // from zero. Otherwise the rate is per frame: from 0.2 to 1.0 in 20 frames gives 0.04.
    if (frame <= 0.0f) {
        stickerAmount.Set(alpha, false, true);
        return;
    }
    auto* tween = XelEngine::createComponent<CTransAmountComponent>(
        true, &stickerAmount, (alpha - stickerAmount.Get()) / frame, alpha);
    attachChild(tween);
}

void CModelComponent::UpdateColor() {
    // The two alphas multiply, so near camera 0.25 and a half-finished fade of 0.5 give 0.125. The
    // product goes straight into shownColor and takes effect without easing, while the rgb only
    // moves the target that update follows.
    const float alpha = nearCameraAlpha.Get() * fadeAlpha.Get();
    blendColour(targetColor, baseColor, blinkColor, alpha);
    shownColor[3] = alpha;
}

void CModelComponent::StartAlphaFade(CTransAlphaComponent*& slot, CFloatAmount& amount, float target,
                                     float seconds) {
    // The rate is per step at 60 steps a second: 0 to 1 in 0.3 seconds is 1 / 18, about 0.056. The
    // seconds must be above 0, as they are a divisor.
    const float rate = (target - amount.Get()) / (seconds * 60.0f);
    // Returns before the slot is touched, so a fade already running there goes on.
    if (std::fabs(rate) <= std::numeric_limits<float>::min()) {
        return;
    }
    DeleteSlotComponent(slot);
    auto* fade = XelEngine::createComponent<CTransAlphaComponent>(true, &amount, rate, target);
    attachChild(fade);
    fade->model = this;
    // The fade receives the address of the slot itself, so slot must be a field that outlives the
    // fade, not a local variable.
    fade->slot = &slot;
    slot = fade;
}

float CModelComponent::NearCameraAlphaTarget() {
    // Climbs through directly nested models, so a face or weapon attached to a body is measured
    // from the body's position and all parts get the same target. The climb stops at the first
    // parent that is not a model.
    ComponentBase* outermost = this;
    while (dynamic_cast<CModelComponent*>(outermost->getParent()) != nullptr) {
        outermost = outermost->getParent();
    }
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
    if (camera == nullptr || CameraZoomRunning()) {
        return 1.0f;
    }
    Xellib::Vector4 position;
    outermost->getWorldPosition(position);
    const Xellib::Vector4 eye = camera->getPosition();
    const float dx = eye.x - position.x;
    const float dy = eye.y - position.y;
    const float dz = eye.z - position.z;
    // A distance of exactly 3 still counts as far: offsets 2, 1, 2 give 1.0, while 2, 1, 1 give
    // about 2.45 and so 0.25.
    return std::sqrt(dx * dx + dy * dy + dz * dz) >= 3.0f ? 1.0f : 0.25f;
}

void CModelComponent::setRender(bool render, bool recursive) {
    // Must come first, because isRendered below reads the state this call sets. The near-camera
    // timer then runs only while the model is rendered.
    CEventComponent::setRender(render, recursive);
    if (nearCameraTimer != nullptr) {
        nearCameraTimer->setActive(isRendered());
    }
}

void CModelComponent::setDrawLayer(int layer, bool add) {
    if (layer == 5) {
        setSecondPass(add);
    }
    ModelAnim::setDrawLayer(layer, add);
}

void CModelComponent::update(float step) {
    ModelAnim::update(step);
    // The flash lasts as long as "BeingTargeted" arrives before every update. Events before
    // updates 1 to 3 send the start event once, in update 1, and the end event in update 4, the
    // first one to find the flag clear.
    if (beingTargeted) {
        beingTargeted = false;
        if (targetBlink == nullptr) {
            targetBlink = XelEngine::createComponent<CLightBlinkComponent>(true, this);
            attachChild(targetBlink);
            if (IEvent* hub = Hub()) {
                hub->Send(CHashWrap("StartBeingTargeted"), nullptr);
            }
        }
    } else if (targetBlink != nullptr) {
        DeleteSlotComponent(targetBlink);
        if (IEvent* hub = Hub()) {
            hub->Send(CHashWrap("EndBeingTargeted"), nullptr);
        }
    }
    // Moves the rgb 5 percent of the remaining way per unit of step: from 1.0 towards 0.0 it goes
    // to 0.95, then 0.9025. Alpha is left out, since UpdateColor writes it directly.
    const float w = 0.05f * step;
    for (int i = 0; i < 3; ++i) {
        shownColor[i] = shownColor[i] * (1.0f - w) + targetColor[i] * w;
    }
}

void CModelComponent::AddShake(Xellib::Matrix44& out, const Xellib::Vector4& live,
                               const Xellib::Vector4& drawn) {
    const Xellib::Vector4& shake = XelEngine::useSyncedValues() ? drawn : live;
    // The translation is the fourth element of the first three rows; adding to it keeps the
    // position already there.
    out.m[0][3] += shake.x;
    out.m[1][3] += shake.y;
    out.m[2][3] += shake.z;
}

void CModelComponent::sync() {
    ModelAnim::sync();
    // What the colour blinks' draw hooks wrote into the model one frame later: the last one present
    // leaves its colour, which update then smooths towards.
    for (CColorBlinkComponent* blink :
         {static_cast<CColorBlinkComponent*>(targetBlink), static_cast<CColorBlinkComponent*>(dieDissolve)}) {
        if (blink != nullptr) {
            blinkColor = blink->onColor;
            UpdateColor();
        }
    }
    // When the component is gone the last dissolve value stays, and it is still passed on to the
    // shader.
    if (dieDissolve != nullptr) {
        dissolveValue = dieDissolve->dissolveValue;
    }
    // The copy has to follow the blink loop, which may have just changed blinkColor, targetColor
    // and the shown alpha.
    _draw.baseColor = baseColor;
    _draw.blinkColor = blinkColor;
    _draw.targetColor = targetColor;
    _draw.shownColor = shownColor;
    _draw.alphaProduct = nearCameraAlpha.Get() * fadeAlpha.Get();
    _draw.vertexColorMask = vertexColorMask;
    _draw.skinRate = skinRate;
    _draw.sticker = stickerAmount.Get();
    _draw.dissolveValue = dissolveValue;
    _draw.dissolveExists = dieDissolve != nullptr;
    _draw.dissolvePastDarkening = dieDissolve != nullptr && dieDissolve->PastDarkening();
    // The order sets the indices that BlinkHooks walks through. A missing blink leaves its old
    // entry in _draw.blinks, so readers must check blinkExists first.
    const CBlinkComponent* blinks[3] = {rimBlink, targetBlink, dieDissolve};
    for (std::size_t i = 0; i < 3; ++i) {
        _draw.blinkExists[i] = blinks[i] != nullptr;
        if (blinks[i] != nullptr) {
            _draw.blinks[i] = blinks[i]->TakeDrawCopy();
        }
    }
}

void CModelComponent::DrawEngineModel(Xellib::Camera* camera, int layer, bool useSynced) {
    if (g_engineDraw != nullptr) {
        g_engineDraw(this, camera, layer, useSynced);
    } else {
        ModelAnim::draw(camera, layer, useSynced);
    }
}

void CModelComponent::draw(Xellib::Camera* camera, int layer, bool useSynced) {
    // Leaves before the mask is written, so a fully transparent model touches no constants.
    if (_draw.shownColor[3] <= 0.0f) {
        return;
    }
    g_constantWriter(Xellib::ConstantEngine::kFloatArray, kVertexColorMask, _draw.vertexColorMask.data(), 12);
    // Declared right after the write so that each later exit, including the early return for layer
    // 0, resets the mask.
    VertexMaskReset reset;
    if (layer == 0) {
        // A model dissolved past its darkening phase casts no shadow any more.
        if (_draw.dissolveExists && _draw.dissolvePastDarkening) {
            return;
        }
        const bool second = isSecondPass();
        // The shadow map is drawn without the second pass. The guard restores the flag even if the
        // draw throws, so that the scene layer still finds it.
        setSecondPass(false);
        struct Restore {
            CModelComponent* model;
            bool second;
            ~Restore() { model->setSecondPass(second); }
        } restore{this, second};
        DrawEngineModel(camera, layer, useSynced);
    } else if (layer == 1) {
        DrawLayerOne(camera, useSynced);
    } else {
        DrawEngineModel(camera, layer, useSynced);
    }
}

void CModelComponent::DrawLayerOne(Xellib::Camera* camera, bool useSynced) {
    // The hooks modify this local copy, because _draw may serve further draws before the next sync
    // and must stay as sync left it.
    ModelDrawCopy copy = _draw;
    // Has to be built before the constants below, as it can change the shown alpha, and has to
    // live until the engine draw is over, as its destructor resets the blink constants.
    BlinkHooks hooks(copy);
    float dissolve = copy.dissolveValue;
    if (copy.dissolveExists && isSecondPass()) {
        // The second pass stays on during the darkening phase and goes off after it. Unlike in
        // layer 0, the flag is not restored after the draw.
        setSecondPass(!copy.dissolvePastDarkening);
    }
    setFloat4(kColorScale, copy.shownColor);
    // The four components are dissolve, skin rate, sticker amount and an unused zero.
    setFloat4(kProgramSkinParam, {dissolve, copy.skinRate, copy.sticker, 0.0f});
    DrawEngineModel(camera, 1, useSynced);
}

void CModelComponent::BindEvents() {
    // Both events write the same skinRate, so the latest one wins. They differ in payload: this
    // one carries the gauge itself, from which the rate is computed, the other a plain float. A
    // sender using the wrong type would be misread, as the cast checks nothing.
    Bind(CHashWrap("UpdateBerserkRate"), [this](void* data) {
        if (data != nullptr) {
            const auto* gauge = static_cast<const CFloatAmount*>(data);
            skinRate = gauge->Rate();
        }
        return false;
    });
    Bind(CHashWrap("SetBloodRate"), [this](void* data) {
        if (data != nullptr) {
            skinRate = *static_cast<const float*>(data);
        }
        return false;
    });
}

void CModelComponent::BindSharpnessEvents(bool main) {
    Bind(CHashWrap("UpdateWeaponSharpness"), [this, main](void* data) {
        if (data != nullptr) {
            const auto* weapon = static_cast<const WeaponEntry*>(data);
            // The comparison with 0 turns isMain into a bool first, so any nonzero value counts as
            // main.
            if ((weapon->isMain != 0) == main) {
                // Inverted, so wear raises the value: a sharpness of 30 out of 120 has rate 0.25
                // and gives 0.75.
                skinRate = 1.0f - weapon->sharpness.Rate();
            }
        }
        return false;
    });
    Bind(CHashWrap(main ? "SetMainWeaponSharpnessRate" : "SetSubWeaponSharpnessRate"), [this](void* data) {
        if (data != nullptr) {
            // Taken as it is, without the inversion above, so the sender must pass the finished
            // skin value.
            skinRate = *static_cast<const float*>(data);
        }
        return false;
    });
}
