/*
 * Creates the effect an action event describes, places it and binds it to the character.
 * playEffect does the work for both kinds of start: a one-shot drops the returned pointer, while a
 * loop registers it with its event through addActiveEvent. The effect hangs on a model's joint
 * when the named component is a model, otherwise on the character's root.
 */
#include "Game/Character/ActionEventer.h"
#include "Game/Presentation/EffectComponent.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"

#include <numbers>

namespace {

using XelEngine::Component::ComponentBase;
using Xellib::Vector4;

// Turns degrees into radians: a rotation of 90 becomes about 1.57.
constexpr float kDegree = 2.0f * std::numbers::pi_v<float> / 360.0f;

Vector4 vectorOf(const XelEngine::SyntaxVector& v, float w) {
    return {v[0], v[1], v[2], w};
}

} // namespace

XelEngine::EffectObject* CActionEventer::playEffect(const sEvent& event) {
    XelEngine::EffectRequest request;
    request.name = event.getString("eff_name");
    request.renderTiming = event.getBool("rend_timing") ? 1 : 0;
    request.renderPriority = event.getInt("rend_priority");
    request.zSort = event.getBool("z_sort_off") ? 0 : 1;
    XelEngine::EffectObject* effect = PlayEffectComponent(request, _groundMaterial);
    if (effect == nullptr) {
        return nullptr;
    }
    const XelEngine::SyntaxVector rotation = event.getVector("rot");
    effect->setLocalPosition(vectorOf(event.getVector("pos"), 1.0f));
    effect->setLocalRotation({rotation[0] * kDegree, rotation[1] * kDegree, rotation[2] * kDegree, 1.0f});
    effect->setLocalScale(vectorOf(event.getVector("scl"), 1.0f));

    ComponentBase* root = characterRoot();
    // Only the first component of that name counts; if there is none, or it is no model, the
    // effect goes to the root.
    const std::vector<ComponentBase*> found = root->getComponentsByName(event.getString("bind_comp").c_str());
    auto* model = found.empty() ? nullptr : dynamic_cast<XelEngine::Component::Model*>(found.front());
    if (model == nullptr) {
        root->attachChild(effect);
    } else {
        const std::string joint = event.getListItemName("bind_joint");
        auto* anim = dynamic_cast<XelEngine::Component::ModelAnim*>(model);
        // The partner joint stays empty for a model that is not a ModelAnim.
        const std::string partner = anim != nullptr ? anim->getMirrorJointName(joint) : std::string();
        attachAtJoint(effect, model, joint, partner);
        if (event.getBool("bind_not_rot")) {
            Vector4 held;
            // The model's world rotation at this moment replaces the one set from "rot" above, so
            // this has to come after it.
            model->getWorldRotation(held);
            effect->impl().inheritanceMask &= ~2u;
            markDirty(effect);
            effect->setLocalRotation(held);
        }
    }
    if (!event.getBool("bind_follow")) {
        leaveInPlace(effect);
    }
    return effect;
}

void CActionEventer::_startEffect_OneShot(const sEvent& event) {
    playEffect(event);
}

void CActionEventer::_startEffect_Loop(const sEvent& event) {
    if (XelEngine::EffectObject* effect = playEffect(event)) {
        addActiveEvent(event, effect);
    }
}
