#include "Runtime/Private/Effect/EffectObject.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace XelEngine {

void EffectObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("EffectObject");
}

const char* EffectObject::getClassName() const {
    return "EffectObject";
}

EffectObject* EffectObject::create(const EffectRequest& request, bool deleteWithParent) {
    auto* effect = new EffectObject();
    effect->initializeOnce();
    if (ComponentManager* manager = getComponentManager()) {
        manager->setDeleteWithParent(effect, deleteWithParent ? 1 : 0);
    }
    effect->_request = request;
    effect->requestStart(true);
    effect->setUserName(request.name);
    return effect;
}

void EffectObject::stop(bool immediate, bool deleteWhenFinished) {
    _stop = {true, immediate, deleteWhenFinished};
}

} // namespace XelEngine
