#include "Runtime/Private/Obj/AttackGameObject.h"

#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAssert.h"

namespace XelEngine {

using Component::Action::CollisionAttackSend;

AttackObjectParam::AttackObjectParam() {
    shape.rotation = {0.0f, 0.0f, 0.0f, -1.0f};
}

CollisionAttackSend* generateAttackSend() {
    CollisionAttackSend* sender = collisionAttackSendGenerator();
    if (sender == nullptr) {
        assertReport("ret", "Runtime\\Private\\EngineGenerateCrass", 63);
    }
    return sender;
}

void retireFromUpdate(GameObject* object) {
    ComponentManager* manager = getComponentManager();
    if (manager != nullptr && manager->isRegistered(object)) {
        manager->deleteComponent(object);
    } else {
        object->setActive(false);
    }
}

void setSweptShape(CollisionBase* collision, const Component::CollisionShape& shape) {
    CollisionBase::Impl& impl = collision->collisionState();
    impl.shape = shape;
    impl.altShape = shape;
    impl.worldShape = shape;
    collision->markShapeWritten();
}

AttackGameObject::AttackGameObject() : _carrier(std::make_unique<CarrierState>()) {}

AttackGameObject::~AttackGameObject() = default;

void AttackGameObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("AttackGameObject");
}

const char* AttackGameObject::getClassName() const {
    return "AttackGameObject";
}

void AttackGameObject::setup(AttackObjectParam r) {
    _sender = generateAttackSend();
    if (_sender != nullptr) {
        attachChild(_sender);
    }
    setActive(true);
    CarrierState& state = *_carrier;
    state.useLifeTime = r.lifeTime >= 0.0f ? 1 : 0;
    state.lifeTime = r.lifeTime;
    if (r.bindToComponent != 0 && r.bindComponent != nullptr) {
        r.bindComponent->attachChild(this);
        setParentJoint(r.bindJoint);
    }
    setLocalPosition(r.position);
    setLocalRotation(r.rotation);
    if (_sender == nullptr) {
        return;
    }
    const float* s = r.shape.size;
    switch (r.shape.kind) {
    case Component::CollSphere:
        _sender->setSphere(s[0]);
        break;
    case Component::CollCapsule:
        _sender->setCapsule(s[0], s[1]);
        break;
    case Component::CollFan:
        _sender->setFan(s[0], s[1], s[2]);
        break;
    case Component::CollSweptSphere: {
        const Xellib::Vector4& given = r.shape.startPosition;
        Xellib::Vector4 start = given;
        if (given.x == 239.0f && given.y == 239.0f && given.z == 239.0f && given.w == 1.0f) {
            getWorldPosition(start);
        }
        state.lastPosition = start;
        _sender->setSweptSphere(s[0], &start);
        break;
    }
    default:
        return; // a carrier that never hits
    }
    _sender->setAttackParam(r.atkParam);
}

void AttackGameObject::update(float step) {
    GameObject::update(step);
    CarrierState& state = *_carrier;
    if (state.useLifeTime != 0) {
        if (state.lifeTime >= 0.0f) {
            state.lifeTime -= step;
        } else {
            if (getRoot() != this && getParent() != nullptr) {
                getParent()->detachChild(this);
            }
            retireFromUpdate(this);
            return;
        }
    }
    if (_sender == nullptr) {
        return;
    }
    _sender->updateShape();
    Xellib::Vector4 position;
    getWorldPosition(position);
    if (_sender->collisionState().worldShape.kind == Component::CollSweptSphere) {
        Xellib::Vector4 start = position;
        if (state.hasLastPosition != 0) {
            start = state.lastPosition;
        } else {
            state.hasLastPosition = 1;
        }
        Component::CollisionShape shape = _sender->collisionState().worldShape;
        shape.startPosition = start;
        setSweptShape(_sender, shape);
    }
    state.lastPosition = position;
}

AttackGameObject* createAttackGameObject(ComponentManager* manager) {
    auto* carrier = new AttackGameObject();
    carrier->setActive(false);
    carrier->initializeOnce();
    carrier->state().resourceMarker = nullptr;
    carrier->requestStart(true);
    if (manager != nullptr) {
        manager->setDeleteWithParent(carrier, 0);
    }
    return carrier;
}

AttackGameObject* spawnAttackGameObject(AttackObjectParam param) {
    ComponentManager* manager = getComponentManager();
    AttackGameObject* carrier = createAttackGameObject(manager);
    carrier->setup(param);
    return carrier;
}

} // namespace XelEngine
