#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

class CActionManagerComponent;

// Least form: the parkour probe of a character's action manager; it carries the state the manager
// keeps up to date (grounded, armed, the probe offset). Its rays and the parkour jump orders come
// with the parkour moves. Update thread.
class CParkourActionComponent : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    static constexpr const char* kClassName = "CParkourActionComponent";

    CParkourActionComponent(CActionManagerComponent* manager, XelEngine::Component::ComponentBase* character)
        : actionManager(manager), character(character) {}

    void registerClassNames() override {
        ComponentBase::registerClassNames();
        registerClassName(kClassName);
    }
    const char* getClassName() const override { return kClassName; }

    CActionManagerComponent* actionManager = nullptr;
    XelEngine::Component::ComponentBase* character = nullptr;
    Xellib::Vector4 probeOffset{0.0f, 0.0f, 0.0f, 0.0f};
    bool grounded = true;
    bool armed = true;
};
