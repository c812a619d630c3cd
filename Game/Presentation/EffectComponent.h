#pragma once

#include "Game/Character/EventComponent.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <string>

class IEvent;

// The game's effect player: an engine effect object with the game's event layer that plays one named
// effect. Before it plays, the name takes the blood-colour variant, and on ground material 4 the
// landing ("wtr") variant. A named one answers "Show" and "Hide" with its name on its parent's hub.
// Threads: Update thread.
class CEffectComponent : public CEventComponent<XelEngine::EffectObject> {
public:
    // Ground material of no material.
    static constexpr std::int32_t kNoMaterial = 7;
    // The ground material that plays landing effects in their water variant.
    static constexpr std::int32_t kWaterMaterial = 4;

    // Where a child effect hangs, and how it starts.
    struct ChildOptions {
        XelEngine::Component::ComponentBase* parent = nullptr;
        std::string joint;
        bool setStart = true;
        bool start = true;
        bool deleteWithParent = true;
    };

    CEffectComponent(IEvent* parentEvent, const CStringHash& name);

    void registerClassNames() override;
    const char* getClassName() const override { return "CEffectComponent"; }
    // The name rewrite with the component's material, then the effect object's play.
    void play(const XelEngine::EffectPlayParam& param) override;

    // Built under the parent event object with "Show"/"Hide" bound, material 7, set up; waits for the
    // resources (a resource marker, none for null) and, when setStart, starts as start asks. Null when
    // it cannot be allocated.
    static CEffectComponent* Create(IEvent* parentEvent, const CStringHash& name, void* resources,
                                    bool setStart, bool start, bool deleteWithParent);
    // The same without an event parent, a name or "Show"/"Hide".
    static CEffectComponent* CreateUnnamed(void* resources, bool setStart, bool start, bool deleteWithParent);
    // An unnamed one without resources, attached below the options' parent (keeping its local
    // transform) at their joint.
    static CEffectComponent* CreateChild(const ChildOptions& options);

    // Ground material of the requester.
    std::int32_t material = kNoMaterial;

private:
    void SetRenderAllowed(bool allowed);
};

// Plays the request in a new effect component: under the parent event object with that name, or an
// unnamed one without a parent; null when none could be made (callers skip). Update thread.
CEffectComponent* SpawnEffectComponent(const XelEngine::EffectPlayParam& param, IEvent* parentEvent,
                                       const CStringHash& name, std::int32_t material);
// The pawn parts' name for SpawnEffectComponent.
inline CEffectComponent* CreateEffectComponent(const XelEngine::EffectPlayParam& param, IEvent* parentEvent,
                                               const CStringHash& name, std::int32_t material) {
    return SpawnEffectComponent(param, parentEvent, name, material);
}
// Plays the request in an unnamed effect component with no parent and no joint, on the given ground
// material. Update thread.
CEffectComponent* PlayEffectComponent(const XelEngine::EffectPlayParam& param, std::int32_t material);
// The same on no material (7).
CEffectComponent* PlayEffectComponentKind7(const XelEngine::EffectPlayParam& param);
// The effect by name with the default play options, on no material; null for an empty name.
CEffectComponent* PlayEffectComponentKind7(const std::string& name);
