/*
 * Flies a fired shot from launch to its end, with optional homing, boost, bouncing and a closing
 * bomb. fireAttackBullet creates and initialises the object, and setup then copies the parameters,
 * attaches the parts and starts the flight. Each update checks the end conditions first, then
 * steers, and last stretches the hit shapes from the previous position to the current one. Map
 * contacts arrive through onMessage, which bounces the bullet or marks it finished for the next
 * update. The endings meet in finish, which acts only once.
 */
#include "Runtime/Private/Obj/AttackBulletObject.h"

#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/AttackGameObject.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/CollisionVector.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <algorithm>
#include <cmath>

namespace XelEngine {

using namespace Component::CollisionVector;
using Component::Action::CollisionAttackRecv;
using Component::Action::CollisionAttackSend;

namespace {

constexpr float kPi = 3.14159265f;
constexpr Component::ComponentBase::TransferModes kKeepWorld{1, 1, 1};

float length3(const Xellib::Vector4& v) {
    return std::sqrt(lengthSq(v));
}

EffectObject* makeEffect(const std::string& name) {
    EffectPlayParam request;
    request.name = name;
    return EffectObject::create(request, true);
}

// The map probe hands every contact list to its bullet.
void forwardMapHit(void* bullet, Component::HitList hits, CollisionBase*) {
    // The context was stored as a ComponentBase pointer, so it must be cast back to exactly that
    // type before going down to the bullet. Casting straight from void* could give a wrong
    // address.
    static_cast<AttackBulletObject*>(static_cast<Component::ComponentBase*>(bullet))
        ->onMessage("_hitMap", &hits);
}

// A window (start s, length l) is open in the step e0 -> e1; it stays open in the step it begins
// even when that step also passes its end.
bool windowOpen(float s, float l, float e0, float e1) {
    // With s = 1 and l = 0.5, the step 0.9 to 1.6 is open because the window begins inside it,
    // while 1.4 to 1.6 is closed because it ends past 1.5. A negative l never closes.
    return s <= e1 && (l < 0.0f || e1 <= s + l || e0 <= s);
}

} // namespace

AttackBulletObject::AttackBulletObject() : _bullet(std::make_unique<AttackBulletState>()) {
    _mapProbe = createComponent<CollisionBase>(true);
    _movement = createComponent<Component::RotateMovement>(true);
    _movement->rotateState() = {1, 0, kPi / 10.0f, 1.0f};
    // The bullet stays inactive until setup has given it a position, a velocity and its shapes.
    setActive(false);
}

AttackBulletObject::~AttackBulletObject() {
    endBulletEffect();
    // The probe and movement were never attached when setup did not run.
    if (_mapProbe != nullptr && _mapProbe->getParent() == nullptr) {
        delete _mapProbe;
    }
    if (_movement != nullptr && _movement->getParent() == nullptr) {
        delete _movement;
    }
}

void AttackBulletObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("AttackBulletObject");
}

const char* AttackBulletObject::getClassName() const {
    return "AttackBulletObject";
}

void AttackBulletObject::setVelocity(const Xellib::Vector4& velocity) {
    // The shot has no steering: the velocity is the target and is taken at once.
    Component::MovementState& s = _movement->state();
    _movement->setMoveVector(velocity);
    s.velocity = velocity;
    s.speed = length3(velocity);
}

// Expects an initialised bullet that has not been set up before. Homing and bomb data are copied,
// so the caller's structures need to live only for the call; null switches the feature off.
void AttackBulletObject::setup(const FireTransform& fire, AttackBulletParam p,
                               const AttackBulletHoming* homing, const AttackBulletBomb* bomb) {
    _sender = generateAttackSend();
    if (_sender != nullptr) {
        attachChild(_sender);
    }
    attachChild(_mapProbe);
    attachChild(_movement);
    setActive(true);

    AttackBulletState& state = *_bullet;
    state.param = p;
    state.remainingDistance = p.limitDistance;
    state.remainingTime = p.limitTime;
    // Two negative limits would leave nothing counting down, so the bullet gets a very short life
    // that a first update of 0.01 or more uses up. A limit of exactly 0 does not count as negative
    // here and leaves that limit off.
    if (p.limitDistance < 0.0f && p.limitTime < 0.0f) {
        state.remainingTime = 0.01f;
    }
    state.useHoming = homing != nullptr ? 1 : 0;
    if (homing != nullptr) {
        state.homing = *homing;
    }
    state.useBomb = bomb != nullptr ? 1 : 0;
    if (bomb != nullptr) {
        state.bomb = *bomb;
    }
    // The position is set before lastPosition is read below, so the first sweep starts at the
    // firing point.
    setWorldPosition(fire.firePosition);

    setVelocity(fire.fireVelocity);
    _movement->state().gravity = 0.0f;
    _movement->rotateState().turnSpeed = 2.0f * kPi;
    _movement->rotateState().skipPitch = 0;
    _movement->rotateState().skipYaw = 0;
    _movement->faceMoveNow();

    _mapProbe->mask = 0;
    _mapProbe->group = 2;
    _mapProbe->addHitCallback(&forwardMapHit, static_cast<ComponentBase*>(this));
    _mapProbe->setSweptSphere(p.hitRadius, nullptr);
    if (_sender != nullptr) {
        _sender->setSweptSphere(p.hitRadius, nullptr);
        _sender->setAttackParam(p.atkParam);
    }
    getWorldPosition(state.lastPosition);

    if (!p.bulletEffect.empty()) {
        EffectPlayParam request;
        request.name = p.bulletEffect;
        EffectObject* effect = EffectObject::create(request, true);
        effect->setLocalScale(p.bulletEffectScale);
        attachChild(effect);
        // Only a weak reference is kept, since the effect can be gone before the bullet is;
        // endBulletEffect looks it up again.
        _bulletEffectRef = makeWeakComponent(effect);
    } else {
        _bulletEffectRef = WeakComponentRef();
    }
}

// Detaches the effect with its world placement kept, so it can fade out where it is instead of
// going away with the bullet. The cleared reference makes a repeated call harmless, which matters
// because a map hit, finish and the destructor all come through here.
void AttackBulletObject::endBulletEffect() {
    auto* effect = dynamic_cast<EffectObject*>(getWeakComponent(_bulletEffectRef));
    if (effect != nullptr) {
        if (ComponentBase* parent = effect->getParent()) {
            parent->detachChild(effect, kKeepWorld);
        }
        effect->stop(0, 1);
    }
    _bulletEffectRef = WeakComponentRef();
}

void AttackBulletObject::endByLimit() {
    if (!_bullet->param.limitEndEffect.empty()) {
        EffectObject* effect = makeEffect(_bullet->param.limitEndEffect);
        // The end effect takes the bullet's full world matrix, which has to be read before finish
        // retires the bullet.
        Xellib::Matrix44 world;
        getWorldMatrix(world);
        effect->setWorldMatrix(world);
    }
    finish();
}

void AttackBulletObject::finish() {
    if (_retired) {
        return;
    }
    // Set before anything is spawned, so a second call cannot produce another bomb, effect or
    // sound.
    _retired = true;
    AttackBulletState& state = *_bullet;
    Xellib::Vector4 position;
    Xellib::Vector4 rotation;
    // The pose is read once up front, so the blast, its effect and its sound all share the same
    // place.
    getWorldPosition(position);
    getWorldRotation(rotation);
    if (state.useBomb != 0) {
        const AttackBulletBomb& bomb = state.bomb;
        // The blast is a separate attack object with its own sphere and lifetime, so it outlasts
        // the bullet that left it.
        AttackObjectParam r;
        r.atkParam = bomb.atkParam;
        r.shape.kind = Component::CollSphere;
        r.shape.size[0] = bomb.bombHitRadius;
        r.lifeTime = bomb.bombLimitTime;
        AttackGameObject* carrier = spawnAttackGameObject(r);
        carrier->setLocalPosition(position);
        carrier->setLocalRotation(rotation);

        EffectObject* effect = makeEffect(bomb.bombEffect);
        effect->setLocalPosition(position);
        effect->setLocalScale(bomb.bombEffectScale);
        effect->setLocalRotation(bomb.bombEffectRotate != 0 ? rotation
                                                            : Xellib::Vector4{0.0f, 0.0f, 0.0f, 1.0f});

        if (getAudioRootObject() != nullptr) {
            Component::Action::placeSoundObject(newAudio3dPlay(bomb.bombSe.c_str(), getAudioCategory(0)),
                                                position, rotation);
        }
    }
    endBulletEffect();
    retireFromUpdate(this);
}

void AttackBulletObject::update(float dt) {
    GameObject::update(dt);
    AttackBulletState& state = *_bullet;
    // A map hit only sets this flag, so the bullet retires here at the start of the next update
    // and not in the middle of the hit callback.
    if (state.finished != 0) {
        finish();
        return;
    }
    const Xellib::Vector4 velocity = _movement->state().velocity;
    // A distance limit not above 0 is no limit.
    if (state.remainingDistance > 0.0f) {
        // The 0.01 floor keeps the limit running down for a bullet at rest: a remaining distance
        // of 0.5 is used up after 50 units of dt.
        state.remainingDistance -= std::max(length3(velocity), 0.01f) * dt;
        if (state.remainingDistance <= 0.0f) {
            endByLimit();
            return;
        }
    }
    if (state.remainingTime > 0.0f) {
        state.remainingTime -= dt;
        if (state.remainingTime <= 0.0f) {
            endByLimit();
            return;
        }
    }
    const std::int32_t hitCount = state.param.atkParam.hitCount;
    // A hit count of 0 or less sets no limit. The counts of all records are added up, so with
    // hitCount 3, one target hit twice and another hit once end the bullet.
    if (state.param.throughTargets == 0 && hitCount > 0 && _sender != nullptr) {
        std::int32_t hits = 0;
        for (const Component::Action::HitRecord& record : _sender->hitRecords) {
            hits += record.count;
        }
        if (hits >= hitCount) {
            finish();
            return;
        }
    }

    const float e0 = state.elapsed;
    const float e1 = e0 + dt;
    Xellib::Vector4 position;
    getWorldPosition(position);

    if (state.useHoming != 0 &&
        windowOpen(state.homing.homingStartTime, state.homing.homingLimitTime, e0, e1)) {
        // Between searches the bullet steers to the position found last, not to the target's
        // current one. A failed search clears the target, and the bullet flies straight until the
        // next search.
        state.homingSearchTimer -= dt;
        if (state.homingSearchTimer < 0.0f) {
            Xellib::Vector4 found;
            if (findHomingTarget(found)) {
                // The position is copied into a member because homingTarget points at it beyond
                // this block, where the local no longer exists.
                _homingTargetStore = found;
                state.homingTarget = &_homingTargetStore;
            } else {
                state.homingTarget = nullptr;
            }
            state.homingSearchTimer = state.homingSearchInterval;
        }
        const Xellib::Vector4 v = _movement->state().velocity;
        const float speed = length3(v);
        // At speed 0 there is no direction to turn: the velocity stays zero.
        if (state.homingTarget != nullptr && speed > 0.0f) {
            const Xellib::Vector4 d = normalized(sub(*state.homingTarget, position));
            // Blends the flight direction towards the target, with homingSpeedY driving x and z
            // and homingSpeedX driving y. A speed of 90 and a dt of 0.5 give 90 / 180 * 0.5 =
            // 0.25, so a quarter of the new direction comes from the target. The cap at 1 stops
            // the blend from going past it.
            const float h = std::min(state.homing.homingSpeedY / 180.0f * dt, 1.0f);
            const float k = std::min(state.homing.homingSpeedX / 180.0f * dt, 1.0f);
            const Xellib::Vector4 n{(v.x / speed) * (1.0f - h) + d.x * h,
                                    (v.y / speed) * (1.0f - k) + d.y * k,
                                    (v.z / speed) * (1.0f - h) + d.z * h, 0.0f};
            const float length = length3(n);
            // Opposite directions blended half and half cancel to zero, and dividing by that
            // length would fail, so the old velocity is kept. Otherwise scaling by speed / length
            // restores the speed the blend shortened.
            if (length > 0.0f) {
                const Xellib::Vector4 turned = mul(n, speed / length);
                setVelocity({turned.x, turned.y, turned.z, 1.0f});
            }
        }
    }

    const Xellib::Vector4& boost = state.param.boostSpeed;
    if (length3(boost) > 0.0f &&
        windowOpen(state.param.boostSpeedStart, state.param.boostSpeedLimit, e0, e1)) {
        Xellib::Vector4 rotation;
        getWorldRotation(rotation);
        const float c = std::cos(rotation.y);
        const float s = std::sin(rotation.y);
        Xellib::Vector4& bv = state.boostVelocity;
        // The boost builds up: with boost.z = 10 and dt = 0.1, boostVelocity.z is 1 and then 2,
        // adding 0.1 and then 0.2 to the velocity.
        bv = {bv.x + boost.x * dt, bv.y + boost.y * dt, bv.z + boost.z * dt, bv.w};
        const Xellib::Vector4 b = mul(bv, dt);
        const Xellib::Vector4 v = _movement->state().velocity;
        // boostVelocity is kept in the bullet's own frame and turned by its yaw here. At yaw 0 the
        // z part goes to world z, at a quarter turn to world x.
        setVelocity({v.x + b.x * c + b.z * s, v.y + b.y, v.z - b.x * s + b.z * c, v.w});
    }

    if (_sender != nullptr) {
        // The world shape must be brought up to date before it is copied. Starting the copy at the
        // previous position covers the whole path, so a fast bullet does not skip thin obstacles
        // between updates. lastPosition may move on only after that.
        _sender->updateShape();
        Component::CollisionShape swept = _sender->collisionState().worldShape;
        swept.startPosition = state.lastPosition;
        setSweptShape(_mapProbe, swept);
        setSweptShape(_sender, swept);
    }
    getWorldPosition(state.lastPosition);
    state.elapsed = e1;
}

void AttackBulletObject::onMessage(tsd::string message, void* data) {
    AttackBulletState& state = *_bullet;
    if (message != "_hitMap" || state.param.throughMap != 0 || data == nullptr) {
        return;
    }
    const auto& hits = *static_cast<const Component::HitList*>(data);
    const Xellib::Vector4 v = _movement->state().velocity;
    const Xellib::Vector4 n = hits.normal;
    const float speed = length3(v);
    // Standing still counts as moving into the surface.
    if (speed > 0.0f && dot(mul(v, 1.0f / speed), n) >= 0.0f) {
        return;
    }
    cancelMove();
    if (!state.param.hitMapEffect.empty()) {
        EffectObject* effect = makeEffect(state.param.hitMapEffect);
        effect->setRotateOrder(1);
        Xellib::Matrix44 placed = Xellib::Matrix44::identity();
        // The translation sits in the last column of each row, so the effect gets the contact
        // point with no rotation.
        placed.m[0][3] = hits.point.x;
        placed.m[1][3] = hits.point.y;
        placed.m[2][3] = hits.point.z;
        effect->setWorldMatrix(placed);
    }
    if (!state.param.hitMapSe.empty()) {
        Xellib::Vector4 rotation;
        getWorldRotation(rotation);
        Component::Action::placeSoundObject(
            generateAudio3dPlay(state.param.hitMapSe.c_str(), getAudioCategory(0)), hits.point,
            {-rotation.x, -rotation.y, -rotation.z, 1.0f});
    }
    if (state.param.mapReflect == 0) {
        // The effect is let go before the bullet is moved, so it stays where it was and does not
        // jump to the contact point.
        endBulletEffect();
        setWorldPosition(hits.point);
        state.finished = 1;
        return;
    }
    // Mirrors the velocity at the surface. With v = (3, -4, 0) and n = (0, 1, 0), vn is -4 and the
    // result is (3, 4, 0). The speed is kept as long as the normal has length 1.
    const float vn = dot(v, n);
    setVelocity({v.x - 2.0f * vn * n.x, v.y - 2.0f * vn * n.y, v.z - 2.0f * vn * n.z, v.w});
    Xellib::Vector4 rotation;
    getWorldRotation(rotation);
    const float c = std::cos(rotation.y);
    const float s = std::sin(rotation.y);
    // Turns the normal back by the yaw, the inverse of the rotation in update, because
    // boostVelocity is stored in the bullet's frame.
    const Xellib::Vector4 m{n.x * c - n.z * s, n.y, n.x * s + n.z * c, 0.0f};
    Xellib::Vector4& bv = state.boostVelocity;
    // Each axis loses up to a fifth of its boost, depending on how squarely it met the surface:
    // with m.y at 1, a boost of 5 drops to 4, while an axis along the surface loses nothing.
    bv.x *= 1.0f - 0.2f * std::fabs(m.x);
    bv.y *= 1.0f - 0.2f * std::fabs(m.y);
    bv.z *= 1.0f - 0.2f * std::fabs(m.z);
    setWorldPosition(hits.point);
}

// Gathers the receivers of other teams from every root's tree. Distance plays no part here;
// findHomingTarget applies the range.
std::vector<CollisionAttackRecv*> AttackBulletObject::getHomingCandidates() {
    std::vector<CollisionAttackRecv*> candidates;
    ComponentManager* manager = getComponentManager();
    if (manager == nullptr) {
        return candidates;
    }
    for (GameObject* root : manager->getAllRoots()) {
        for (CollisionAttackRecv* receiver :
             root->collectComponents<CollisionAttackRecv>("CollisionAttackRecv")) {
            if (receiver->teamId != _bullet->param.atkParam.teamId) {
                candidates.push_back(receiver);
            }
        }
    }
    return candidates;
}

// Picks the nearest candidate and only then tests the range, which is enough because the others
// are no closer. On false, out is left untouched.
bool AttackBulletObject::findHomingTarget(Xellib::Vector4& out) {
    const std::vector<CollisionAttackRecv*> candidates = getHomingCandidates();
    if (candidates.empty()) {
        return false;
    }
    Xellib::Vector4 position;
    getWorldPosition(position);
    float best = -1.0f;
    Xellib::Vector4 nearest;
    for (CollisionAttackRecv* candidate : candidates) {
        Xellib::Vector4 at;
        candidate->getWorldPosition(at);
        const float d = lengthSq(sub(at, position));
        // The negative start value marks that nothing was chosen yet, since a squared distance is
        // never below 0. On a tie the earlier candidate stays.
        if (best < 0.0f || d < best) {
            best = d;
            nearest = at;
        }
    }
    const float range = _bullet->homing.homingRange;
    // Both sides are squared, so no root is needed: a range of 10 accepts up to 100. A negative
    // range means no limit.
    if (range < 0.0f || best <= range * range) {
        out = nearest;
        return true;
    }
    return false;
}

AttackBulletObject* fireAttackBullet(const FireTransform& fire, AttackBulletParam param,
                                     const AttackBulletHoming* homing, const AttackBulletBomb* bomb) {
    ComponentManager* manager = getComponentManager();
    auto* bullet = new AttackBulletObject();
    // Initialisation and the start request come before setup, which attaches the parts and
    // activates the bullet.
    bullet->initializeOnce();
    bullet->state().resourceMarker = nullptr;
    bullet->requestStart(true);
    if (manager != nullptr) {
        manager->setDeleteWithParent(bullet, 1);
    }
    bullet->setup(fire, param, homing, bomb);
    return bullet;
}

} // namespace XelEngine
