// Effect events of the default action handler set.

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Xellib/Source/System/VectorMath.h"

#include <numbers>

namespace XelEngine::Component::Action::Eventer {

namespace {

// Radians per degree: 90 degrees times this gives about 1.571.
constexpr float kEffectDegree = 2.0f * std::numbers::pi_v<float> / 360.0f;

// Pass w 1 for positions and scales, and 0 for directions.
Xellib::Vector4 toVector(const SyntaxVector& v, float w) {
    return {v[0], v[1], v[2], w};
}

// Degrees to radians, w 1.
Xellib::Vector4 degreesToRadians(const SyntaxVector& v) {
    return {v[0] * kEffectDegree, v[1] * kEffectDegree, v[2] * kEffectDegree, 1.0f};
}

} // namespace

// Creates the effect, gives it its local placement, binds it to a model joint or to the owner, and
// last of all detaches it if it must not follow. The placement has to come before the binding,
// since attachAtJoint may mirror the values already set.
EffectObject* EventerActionDefault::startEffect(const sEvent& event, bool loop) {
    GameObject* owner = getOwnerObject();
    if (owner == nullptr) {
        return nullptr;
    }
    EffectPlayParam request;
    request.name = convertEffectName(event.getString("eff_name"), event.name, "eff_name");
    request.pass = event.getBool("rend_timing") ? 1 : 0;
    request.order = event.getInt("rend_priority");
    // The variable switches sorting off, so the flag is inverted: depth sorting is on unless
    // "z_sort_off" is set.
    request.depthSort = event.getBool("z_sort_off") ? 0 : 1;
    request.loop = loop ? 1 : 0;

    const std::vector<ComponentBase*> found =
        owner->getComponentsByName(event.getString("bind_comp").c_str());
    // Only the first component of that name is considered. If there is none, or it is not a Model,
    // the effect hangs from the owner and the joint is not used.
    auto* model = found.empty() ? nullptr : dynamic_cast<Model*>(found.front());
    const std::string joint = event.getListItemName("bind_joint");
    std::string mirror;
    if (auto* anim = dynamic_cast<ModelAnim*>(model)) {
        mirror = anim->getMirrorJointName(joint);
        // Has to be set before the effect is created from the request. An empty mirror name means
        // the effect binds to the joint as named.
        request.mirror = mirror.empty() ? 0 : 1;
    }

    EffectObject* effect = EffectObject::create(request, loop);
    const SyntaxVector pos = event.getVector("pos");
    effect->setLocalPosition(toVector(pos, 1.0f));
    effect->setLocalRotation(degreesToRadians(event.getVector("rot")));
    effect->setLocalScale(toVector(event.getVector("scl"), 1.0f));

    if (model == nullptr) {
        owner->attachChild(effect);
    } else {
        const bool keepRotation = event.getBool("bind_not_rot");
        Vector4 bound;
        if (keepRotation) {
            // Attached without a joint first, to read the world rotation the effect has under the
            // model alone. The joint's own rotation would otherwise be part of the value that is
            // put back below.
            model->attachChild(effect);
            effect->getWorldRotation(bound);
        }
        attachAtJoint(effect, model, joint, mirror);
        if (keepRotation) {
            effect->impl().inheritanceMask &= ~2u;
            markDirty(effect);
            effect->setWorldRotation(bound);
            if (!loop) {
                Matrix44 turn;
                Xellib::eulerToMatrix(turn, bound);
                Vector4 turned;
                Xellib::transformDirection(turned, turn, toVector(event.getVector("pos"), 0.0f));
                effect->setLocalPosition({turned.x, turned.y, turned.z, 1.0f});
            }
        }
    }
    // Must come after the binding: leaveInPlace freezes the world placement that the parent and
    // joint have just given the effect.
    if (!event.getBool("bind_follow")) {
        leaveInPlace(effect);
    }
    return effect;
}

void EventerActionDefault::_startEffect_OneShot(const sEvent& event) {
    startEffect(event, false);
}

void EventerActionDefault::_startEffect_Loop(const sEvent& event) {
    // No effect, no link: the later end then finds index -1 and does nothing.
    if (EffectObject* effect = startEffect(event, true)) {
        addActiveEvent(event, effect);
    }
}

void EventerActionDefault::_endEffect_Loop(const sEvent& event) {
    const int index = findActiveEvent(event);
    // The object is fetched before its link is erased, because the index means nothing afterwards.
    // The link goes even when the effect has already died, so that no stale entry remains to match
    // a later event.
    auto* effect = dynamic_cast<EffectObject*>(activeEventObject(index));
    removeActiveEvent(index);
    if (effect == nullptr) {
        return;
    }
    stopLoopEffect(effect, event.getInt("delete_method"));
}

} // namespace XelEngine::Component::Action::Eventer
