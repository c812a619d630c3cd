#include "Game/Presentation/UnrealPhysicsComponent.h"

#include "Game/Player/MoveOrder.h"
#include "Game/Presentation/BodyParts.h"
#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"

#include <algorithm>
#include <cmath>

namespace {

float randomUnit() {
    return static_cast<float>(Crt::rand() % 1000) * 0.001f;
}

float length3(const Xellib::Vector4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The stick of a body with facing yaw 0 and view angle 0: the direction is the stick itself.
MoveOrder stickOrder(const Xellib::Vector4& stick) {
    MoveOrder order{};
    ResolveStickDirection(order, stick, 0.0f, 0.0f);
    return order;
}

} // namespace

CUnrealPhysicsComponent::CUnrealPhysicsComponent() {
    slideDecay = 0.7f + 0.2f * randomUnit();
    slide = 0.5f + 0.5f * randomUnit();
    constexpr float kTwoPi = 6.2831855f;
    rotation = RandomPointInBox(kTwoPi, kTwoPi, kTwoPi);
    const float s = 0.15707964f + 0.62831855f * randomUnit();
    spin = RandomPointInBox(s, s, s);
}

CUnrealPhysicsComponent::~CUnrealPhysicsComponent() {
    ReleaseOwner();
}

void CUnrealPhysicsComponent::ReleaseOwner() {
    _events.RemoveAllHandlers();
    if (owner != nullptr) {
        owner->RemoveChild(&_events);
        owner = nullptr;
    }
}

void CUnrealPhysicsComponent::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName(kClassName);
}

void CUnrealPhysicsComponent::send(const char* name, void* data) {
    if (owner != nullptr && owner->GetParent() != nullptr) {
        owner->GetParent()->Send(CHashWrap(name), data);
    }
}

void CUnrealPhysicsComponent::Start(CEvent* eventObject) {
    if (owner != nullptr || eventObject == nullptr) {
        return;
    }
    owner = eventObject;
    owner->AddChild(&_events);
    _events.Bind(CHashWrap("StartGround"), [this](void*) { return onStartGround(); });
    velocity = RandomPointInBox(0.11f, 0.09f, 0.11f);
    velocity.y += 0.054000005f + 0.036f * randomUnit();
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr) {
        Xellib::Vector4 from{0.0f, 0.0f, 0.0f, 1.0f};
        if (getParent() != nullptr) {
            getParent()->getWorldPosition(from);
        }
        const Xellib::Vector4 eye = camera->getPosition();
        Xellib::Vector4 d{eye.x - from.x, eye.y - from.y, eye.z - from.z, 0.0f};
        if (const float n = length3(d); n > 0.0f) {
            d = {d.x / n, d.y / n, d.z / n, 0.0f};
        }
        const float m = 0.13f * randomUnit();
        velocity.x += d.x * m;
        velocity.y += d.y * m;
        velocity.z += d.z * m;
    }
    send("FallMove", &velocity);
    heading = velocity;
    if (const float n = length3(velocity); n > 0.0f) {
        heading.x /= n;
        heading.y /= n;
        heading.z /= n;
    }
    heading.y = 0.0f;
    float gravity = 0.3f;
    send("UpdateGravityScale", &gravity);
    if (manager != nullptr) {
        if (XelEngine::Component::ComponentBase* control = manager->findUniqueName("player_control")) {
            player = XelEngine::makeWeakComponent(control);
        }
    }
}

bool CUnrealPhysicsComponent::onStartGround() {
    if (std::fabs(velocity.y) <= 0.03f) {
        landed = true;
        return true;
    }
    float k = 0.4f;
    if (auto* model = dynamic_cast<XelEngine::Component::Model*>(getParent())) {
        float size = 0.0f;
        if (model->getModel() != nullptr) {
            Xellib::Vector4 low;
            Xellib::Vector4 high;
            model->getModel()->getBoundingBox(low, high);
            size = length3({high.x - low.x, high.y - low.y, high.z - low.z, 0.0f});
        }
        k = 1.0f - ((size < 0.4f ? 0.4f : std::min(1.4f, size)) - 0.4f);
    }
    const float damping = (0.85f + 0.1f * randomUnit()) * k;
    velocity.x *= damping;
    velocity.y *= damping;
    velocity.z *= damping;
    velocity.y = std::fabs(velocity.y);
    const float z = 0.8f + 0.2f * randomUnit();
    const float y = 0.8f + 0.2f * randomUnit();
    const float x = 0.8f + 0.2f * randomUnit();
    spin = {spin.x * x, spin.y * y, spin.z * z, 1.0f};
    send("FallMove", &velocity);
    send("StartAir", nullptr);
    return false;
}

void CUnrealPhysicsComponent::update(float step) {
    // Only the weak reference: the player's control may be gone.
    if (XelEngine::Component::ComponentBase* control = XelEngine::getWeakComponent(player)) {
        getRoot()->setTimeScale(control->getTimeScale());
    }
    if (landed) {
        slide *= slideDecay;
        const float s = slide * step;
        MoveOrder order = stickOrder({heading.x * s, heading.y * s, heading.z * s, heading.w * s});
        send("OrderMove", &order);
    } else {
        rotation.x += spin.x * step;
        rotation.y += spin.y * step;
        rotation.z += spin.z * step;
        if (getParent() != nullptr) {
            getParent()->setLocalRotation(rotation);
        }
    }
    time += step * slide;
}
