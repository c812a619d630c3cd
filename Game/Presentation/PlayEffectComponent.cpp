/*
 * Wraps an effect name in a request and lets the engine create the object from it.
 */
#include "Game/Presentation/PlayEffectComponent.h"

XelEngine::EffectObject* PlayEffectComponentKind7(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    XelEngine::EffectRequest request;
    request.name = name;
    return XelEngine::EffectObject::create(request, true);
}
