#include "Game/Presentation/EffectComponent.h"

#include "Game/Presentation/EffectNameVariants.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <new>

CEffectComponent::CEffectComponent(IEvent* parentEvent, const CStringHash& name)
    : CEventComponent(parentEvent, name) {}

void CEffectComponent::registerClassNames() {
    EffectObject::registerClassNames();
    registerClassName("CEffectComponent");
}

void CEffectComponent::play(const XelEngine::EffectPlayParam& param) {
    XelEngine::EffectPlayParam played = param;
    // The blood variant alone (no material lands), to tell whether the landing variant applies.
    const std::string blood = ApplyEffectNameVariants(param.name, kNoMaterial);
    played.name = ApplyEffectNameVariants(param.name, material);
    if (material == kWaterMaterial && blood.find(EffectNameVariants::LandMark.c_str()) != std::string::npos) {
        played.landingVariant = 1;
    }
    EffectObject::play(played);
}

void CEffectComponent::SetRenderAllowed(bool allowed) {
    extensionFlags[kRenderSet + kAllowed] = allowed;
    setRender(extensionFlags[kRenderSet + kRequested], true);
}

namespace {

CEffectComponent* setUp(CEffectComponent* effect, void* resources, bool setStart, bool start,
                        bool deleteWithParent) {
    effect->initializeOnce();
    effect->state().resourceMarker = resources;
    if (setStart) {
        effect->requestStart(start);
    }
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->setDeleteWithParent(effect, deleteWithParent ? 1 : 0);
    }
    return effect;
}

} // namespace

CEffectComponent* CEffectComponent::Create(IEvent* parentEvent, const CStringHash& name, void* resources,
                                           bool setStart, bool start, bool deleteWithParent) {
    CEffectComponent* effect = nullptr;
    try {
        effect = new CEffectComponent(parentEvent, name);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (const auto& [event, shown] : {std::pair{"Show", true}, std::pair{"Hide", false}}) {
        effect->EventObject()->Bind(event, [effect, shown](void* data) {
            const auto* target = static_cast<const CHashWrap*>(data);
            if (target != nullptr && target->GetHash() == effect->GetComponentName().GetHash()) {
                effect->SetRenderAllowed(shown);
            }
            return false;
        });
    }
    return setUp(effect, resources, setStart, start, deleteWithParent);
}

CEffectComponent* CEffectComponent::CreateUnnamed(void* resources, bool setStart, bool start,
                                                  bool deleteWithParent) {
    CEffectComponent* effect = nullptr;
    try {
        effect = new CEffectComponent(nullptr, CStringHash());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return setUp(effect, resources, setStart, start, deleteWithParent);
}

CEffectComponent* CEffectComponent::CreateChild(const ChildOptions& options) {
    CEffectComponent* effect =
        CreateUnnamed(nullptr, options.setStart, options.start, options.deleteWithParent);
    if (effect == nullptr) {
        return nullptr;
    }
    if (options.parent != nullptr) {
        options.parent->attachChild(effect);
        if (!options.joint.empty()) {
            effect->setParentJoint(options.joint);
        }
    }
    return effect;
}

namespace {

// Plays a copy of the request on the material; the object is named after the effect it plays.
CEffectComponent* playOn(CEffectComponent* effect, const XelEngine::EffectPlayParam& param,
                         std::int32_t material) {
    if (effect == nullptr) {
        return nullptr;
    }
    effect->material = material;
    effect->play(param);
    effect->setUserName(effect->request().name);
    return effect;
}

} // namespace

CEffectComponent* SpawnEffectComponent(const XelEngine::EffectPlayParam& param, IEvent* parentEvent,
                                       const CStringHash& name, std::int32_t material) {
    CEffectComponent* effect = parentEvent != nullptr
                                   ? CEffectComponent::Create(parentEvent, name, nullptr, true, true, true)
                                   : CEffectComponent::CreateUnnamed(nullptr, true, true, true);
    return playOn(effect, param, material);
}

CEffectComponent* PlayEffectComponent(const XelEngine::EffectPlayParam& param, std::int32_t material) {
    return playOn(CEffectComponent::CreateChild(CEffectComponent::ChildOptions{}), param, material);
}

CEffectComponent* PlayEffectComponentKind7(const XelEngine::EffectPlayParam& param) {
    return PlayEffectComponent(param, CEffectComponent::kNoMaterial);
}

CEffectComponent* PlayEffectComponentKind7(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    XelEngine::EffectPlayParam param;
    param.name = name;
    return PlayEffectComponentKind7(param);
}
