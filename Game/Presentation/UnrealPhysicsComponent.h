#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/System/Event.h"

// The scripted send-off of a dead body: launched with a small random velocity (a little towards the
// camera), it tumbles in the air, bounces with a damping that depends on the model's size and slides to
// a stop. It moves nothing itself: the character's movement follows "FallMove", "StartAir",
// "UpdateGravityScale" and "OrderMove" on the owner's hub; only the parent's rotation is turned while
// airborne. Update thread.
class CUnrealPhysicsComponent : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    static constexpr const char* kClassName = "CUnrealPhysicsComponent";

    CUnrealPhysicsComponent();
    ~CUnrealPhysicsComponent() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    // Once; later calls are ignored.
    void Start(CEvent* owner);
    // Drops the handlers and the owner; the model calls it before its event object goes.
    void ReleaseOwner();

    bool landed = false;
    float time = 0.0f;
    float slide = 0.0f;
    float slideDecay = 0.0f;
    Xellib::Vector4 rotation{};
    Xellib::Vector4 spin{};
    Xellib::Vector4 heading{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 velocity{0.0f, 0.0f, 0.0f, 1.0f};
    XelEngine::WeakComponentRef player;
    CEvent* owner = nullptr;

private:
    bool onStartGround();
    void send(const char* name, void* data);

    CEvent _events;
};
