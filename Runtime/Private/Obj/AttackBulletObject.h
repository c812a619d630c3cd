#pragma once

#include "Runtime/Private/Obj/Component/Action/AttackParam.h"
#include "Runtime/Private/Obj/GameObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XelEngine {

namespace Component {
class RotateMovement;
namespace Action {
class CollisionAttackRecv;
class CollisionAttackSend;
} // namespace Action
} // namespace Component

// Where and how fast a shot leaves (world space, per update time unit).
struct FireTransform {
    Xellib::Vector4 firePosition{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 fireVelocity{0.0f, 0.0f, 0.0f, 0.0f};
};

struct AttackBulletParam {
    Component::Action::AttackParam atkParam;
    std::string bulletEffect;
    Xellib::Vector4 bulletEffectScale{1.0f, 1.0f, 1.0f, 1.0f};
    // In the bullet's yaw frame.
    Xellib::Vector4 boostSpeed{0.0f, 0.0f, 0.0f, 1.0f};
    float boostSpeedStart = 0.0f;
    float boostSpeedLimit = -1.0f;
    float hitRadius = 0.5f;
    // Not above 0: no limit.
    float limitDistance = 30.0f;
    float limitTime = -1.0f;
    std::string hitMapEffect;
    std::string hitMapSe;
    std::string limitEndEffect;
    std::uint8_t throughTargets = 0;
    std::uint8_t throughMap = 0;
    std::uint8_t mapReflect = 0;
};

struct AttackBulletHoming {
    float homingStartTime = 0.0f;
    float homingLimitTime = -1.0f;
    float homingRange = -1.0f;
    // Turn rate of the vertical direction.
    float homingSpeedX = 10.0f;
    // Turn rate of the horizontal direction.
    float homingSpeedY = 10.0f;
};

struct AttackBulletBomb {
    Component::Action::AttackParam atkParam;
    std::string bombEffect;
    std::uint8_t bombEffectRotate = 1;
    Xellib::Vector4 bombEffectScale{1.0f, 1.0f, 1.0f, 1.0f};
    std::string bombSe;
    float bombHitRadius = 0.5f;
    float bombLimitTime = 10.0f;
};

struct AttackBulletState {
    AttackBulletParam param;
    float elapsed = 0.0f;
    Xellib::Vector4 lastPosition{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint8_t useHoming = 0;
    AttackBulletHoming homing;
    float homingSearchInterval = 0.02f;
    float homingSearchTimer = 0.0f;
    const Xellib::Vector4* homingTarget = nullptr;
    std::uint8_t useBomb = 0;
    AttackBulletBomb bomb;
    std::uint8_t finished = 0;
    float remainingDistance = 0.0f;
    float remainingTime = 0.0f;
    Xellib::Vector4 boostVelocity{0.0f, 0.0f, 0.0f, 1.0f};
};

// The projectile: flies with a turning movement, hits receivers through its sender, stops at or
// bounces off the field map, may boost and home, ends by distance, time or hits and may leave a bomb.
// Threads: update on the Update thread; onMessage("_hitMap") from the map probe's hit callback on the
// collision-field worker (it changes only the bullet's own movement, transform and state, and makes
// objects through the manager's deferred requests).
class AttackBulletObject : public GameObject {
public:
    AttackBulletObject();
    ~AttackBulletObject() override;

    void update(float step) override;
    void onMessage(tsd::string message, void* data) override;
    void registerClassNames() override;
    const char* getClassName() const override;
    virtual void setup(const FireTransform& fire, AttackBulletParam param, const AttackBulletHoming* homing,
                       const AttackBulletBomb* bomb);
    virtual std::vector<Component::Action::CollisionAttackRecv*> getHomingCandidates();
    virtual bool findHomingTarget(Xellib::Vector4& position);

    AttackBulletState& bulletState() { return *_bullet; }
    Component::Action::CollisionAttackSend* getSender() const { return _sender; }
    CollisionBase* getMapProbe() const { return _mapProbe; }
    Component::RotateMovement* getMovement() const { return _movement; }
    ComponentBase* getBulletEffect() const { return getWeakComponent(_bulletEffectRef); }

private:
    void setVelocity(const Xellib::Vector4& velocity);
    void endByLimit();
    void finish();
    void endBulletEffect();

    std::unique_ptr<AttackBulletState> _bullet;
    Component::Action::CollisionAttackSend* _sender = nullptr;
    CollisionBase* _mapProbe = nullptr;
    Component::RotateMovement* _movement = nullptr;
    WeakComponentRef _bulletEffectRef;
    Xellib::Vector4 _homingTargetStore{0.0f, 0.0f, 0.0f, 1.0f};
    bool _retired = false;
};

// A started bullet, set up and flying from the next update; deleted with a parent. Update thread.
AttackBulletObject* fireAttackBullet(const FireTransform& fire, AttackBulletParam param,
                                     const AttackBulletHoming* homing, const AttackBulletBomb* bomb);

} // namespace XelEngine
