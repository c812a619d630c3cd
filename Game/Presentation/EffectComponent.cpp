#include "Game/Presentation/EffectComponent.h"

#include "Game/Presentation/EffectNameVariants.h"

XelEngine::EffectObject* PlayEffectComponent(const XelEngine::EffectRequest& request, std::int32_t kind) {
    XelEngine::EffectRequest played = request;
    played.name = ApplyEffectNameVariants(request.name, kind);
    return XelEngine::EffectObject::create(played, true);
}
