#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

class CActionManagerComponent;

// The parkour probe of a character's action manager: while armed it looks a short way ahead of the
// character and, failing that, straight below it for a field surface that offers a parkour jump; the
// first one found is ordered through the manager and the probe disarms. One jump per arming.
// Update thread.
class CParkourActionComponent : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    static constexpr const char* kClassName = "CParkourAction";

    CParkourActionComponent(CActionManagerComponent* manager, XelEngine::Component::ComponentBase* character)
        : actionManager(manager), character(character) {}

    void update(float step) override;
    void registerClassNames() override {
        ComponentBase::registerClassNames();
        registerClassName(kClassName);
    }
    const char* getClassName() const override { return kClassName; }

    // Added to the character's position for the start of both probes.
    Xellib::Vector4 probeOffset{0.0f, 0.0f, 0.0f, 0.0f};
    CActionManagerComponent* actionManager = nullptr;
    XelEngine::Component::ComponentBase* character = nullptr;
    // Kept by the manager from its ground events.
    bool grounded = true;
    bool armed = true;
};
