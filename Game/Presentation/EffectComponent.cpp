#include "Game/Presentation/EffectComponent.h"

#include "Game/Presentation/EffectNameVariants.h"

XelEngine::EffectObject* PlayEffectComponent(const XelEngine::EffectRequest& request, std::int32_t kind) {
    XelEngine::EffectRequest played = request;
    played.name = ApplyEffectNameVariants(request.name, kind);
    return XelEngine::EffectObject::create(played, true);
}

XelEngine::EffectObject* PlayEffectComponentKind7(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    XelEngine::EffectRequest request;
    request.name = name;
    return PlayEffectComponent(request, 7);
}
