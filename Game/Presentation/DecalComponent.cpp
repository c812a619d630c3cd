/*
 * Gives a decal a countdown that ends in its own deletion, and supplies decal creation and texture
 * lookup.
 */
#include "Game/Presentation/DecalComponent.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"

void CDecalComponent::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName(kClassName);
}

void CDecalComponent::SetLifeTime(float seconds) {
    _lifeTime = seconds;
    _lifeTimeSet = 1;
}

void CDecalComponent::update(float step) {
    ComponentBase::update(step);
    // The countdown stands still until both the lifetime and deleteSelf are set.
    if (_lifeTimeSet == 0 || deleteSelf == 0) {
        return;
    }
    _lifeTime -= step / 60.0f;
    if (_lifeTime <= 0.0f) {
        // Cleared before the request, so a further update does not ask for deletion again.
        _lifeTimeSet = 0;
        if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
            manager->deleteComponent(this);
        }
    }
}

CDecalComponent* SpawnFieldDecal(const void* texture) {
    if (texture == nullptr) {
        return nullptr;
    }
    return XelEngine::createComponent<CDecalComponent>(true, texture);
}

const void* WhiteBloodDecalTexture(std::int32_t index) {
    static const std::array<std::uint8_t, 4> kTextures{};
    // The mask keeps the index within 0 to 3: 5 gives entry 1.
    return &kTextures[static_cast<std::size_t>(index & 3)];
}
