#include "Game/Presentation/PlayEffectComponent.h"

XelEngine::EffectObject* PlayEffectComponentKind7(const EffectPlayParam& param) {
    if (param.name.empty()) {
        return nullptr;
    }
    XelEngine::EffectRequest request;
    request.name = param.name;
    return XelEngine::EffectObject::create(request, true);
}
