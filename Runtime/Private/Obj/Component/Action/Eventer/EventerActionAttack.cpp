// Attack events of the default action handler set.

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/AttackBulletObject.h"
#include "Runtime/Private/Obj/AttackGameObject.h"
#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/Component/Action/AttackParam.h"
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"
#include "Runtime/Private/Obj/Component/Logic/TimeDelete.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/VectorMath.h"

#include <numbers>

namespace XelEngine::Component::Action::Eventer {

namespace {

// Turns attack events into melee attack objects and fired bullets. A melee start builds a
// parameter record and spawns a carrier from it, and the matching end looks that carrier up among
// the active events and disposes of it. A bullet start works out muzzle position and velocity,
// fills the bullet, homing and bomb records and fires them in one call. Both paths fill their
// damage fields through makeAttackParam, and each builder resets its record first, so a reused one
// carries nothing over.
constexpr float kDegree = 2.0f * std::numbers::pi_v<float> / 360.0f;

Xellib::Vector4 vectorOf(const SyntaxVector& v) {
    return {v[0], v[1], v[2], v[3]};
}

} // namespace

// The prefix lets one event hold several sets of the same fields: with "" the hit count comes from
// "hit_count", with "bomb_" from "bomb_hit_count".
AttackParam& EventerActionDefault::makeAttackParam(AttackParam& record, const sEvent& event,
                                                   const std::string& prefix) {
    record = AttackParam();
    const auto read = [&](const char* name) { return prefix + name; };
    record.blowMove = vectorOf(event.getVector(read("blow_move")));
    record.blowRandAddMove = vectorOf(event.getVector(read("blow_rand_addmove")));
    record.blowFallRate = event.getFloat(read("blow_fall_rate"));
    record.blowTime = event.getFloat(read("blow_time"));
    record.blowType = event.getInt(read("blow_type"));
    record.hitCount = event.getInt(read("hit_count"));
    record.hitWait = event.getFloat(read("hit_wait"));
    record.hitStopTime = event.getFloat(read("hitstop_time"));
    record.hitStopSpeed = event.getFloat(read("hitstop_speed"));
    record.damageAction =
        convertDamageActionName(event.getString(read("damage_action")), event.name, read("damage_action"));
    record.hitEffects.push_back(
        convertEffectName(event.getString(read("hit_effect")), event.name, read("hit_effect")));
    record.hitSes.push_back(convertSoundName(event.getString(read("hit_se")), event.name, read("hit_se")));
    // The owner is held weakly but the event by plain address, so the event must outlive each use
    // of the record.
    record.owner = makeWeakComponent(getOwnerObject());
    record.event = &event;
    record.teamId = _attackTeam;
    return record;
}

// Places the attack in one of two ways: bound to a joint of a model of the owner, or free at the
// eventer's world position when no such model is found.
AttackObjectParam& EventerActionDefault::makeAttackObjectParam(AttackObjectParam& record,
                                                               const sEvent& event) {
    record = AttackObjectParam();
    makeAttackParam(record.atkParam, event, "");
    GameObject* owner = getOwnerObject();
    Model* model = nullptr;
    if (owner != nullptr) {
        const std::vector<ComponentBase*> found =
            owner->getComponentsByName(event.getString("coll_bind_comp").c_str());
        // Only the first component of that name counts; if it is not a Model the cast gives null
        // and the attack is placed unbound.
        model = found.empty() ? nullptr : dynamic_cast<Model*>(found.front());
    }
    const SyntaxVector p = event.getVector("coll_pos");
    const SyntaxVector q = event.getVector("coll_rot");
    const Vector4 offset{q[0] * kDegree, q[1] * kDegree, q[2] * kDegree, 1.0f};
    if (model != nullptr) {
        record.bindToComponent = 1;
        // Bound, the event's position and rotation are stored as they are, without the eventer's
        // own transform, next to the model and joint they belong to.
        record.position = {p[0], p[1], p[2], p[3]};
        record.rotation = offset;
        record.bindComponent = model;
        record.bindJoint = event.getListItemName("coll_bind_joint");
    } else {
        record.bindToComponent = 0;
        getWorldPosition(record.position);
        getWorldRotation(record.rotation);
        // The offset is added along the world axes and is not turned by the rotation: an eventer
        // at (10, 0, 5) with coll_pos (1, 2, 0) gives (11, 2, 5) whichever way it faces.
        record.position.x += p[0];
        record.position.y += p[1];
        record.position.z += p[2];
        record.rotation.x += offset.x;
        record.rotation.y += offset.y;
        record.rotation.z += offset.z;
    }
    const float radius = event.getFloat("coll_radius");
    const float height = event.getFloat("coll_height");
    // The angle is a whole number of degrees, so 90 becomes about 1.571 radians.
    const float angle = static_cast<float>(event.getInt("coll_angle")) * kDegree;
    switch (event.getInt("coll_shape")) {
    case 1:
        record.shape.kind = CollSweptSphere;
        record.shape.startPosition = {239.0f, 239.0f, 239.0f, 1.0f}; // the sweep starts at the carrier
        record.shape.size[0] = radius;
        break;
    case 2:
        record.shape.kind = CollCapsule;
        record.shape.size[0] = radius;
        record.shape.size[1] = height;
        break;
    case 3:
        record.shape.kind = CollFan;
        record.shape.size[0] = radius;
        record.shape.size[1] = height;
        record.shape.size[2] = angle;
        break;
    default:
        // Other shape numbers keep the shape the reset record came with, and radius, height and
        // angle go unused.
        break;
    }
    record.lifeTime = -1.0f; // lives until the event ends
    return record;
}

// Gives the spawned object back to the caller, or null without an owner; _endAttack_Melee finds it
// again only through the active event entry.
AttackGameObject* EventerActionDefault::_startAttack_Melee(const sEvent& event) {
    if (getOwnerObject() == nullptr) {
        return nullptr;
    }
    AttackObjectParam record;
    return spawnAttackGameObject(makeAttackObjectParam(record, event));
}

void EventerActionDefault::_endAttack_Melee(const sEvent& event) {
    const int index = findActiveEvent(event);
    // The carrier is read before the entry is removed, because the index belongs to that entry.
    ComponentBase* carrier = activeEventObject(index);
    removeActiveEvent(index);
    endMeleeCarrier(carrier);
}

void EventerActionDefault::endMeleeCarrier(ComponentBase* carrier) {
    if (carrier == nullptr) {
        return;
    }
    // Elapsed time above zero means the carrier has been updated at least once, so it can go at
    // once.
    if (carrier->getElapsedTime() > 0.0f) {
        getComponentManager()->deleteComponent(carrier);
        return;
    }
    // Not updated yet (started and ended in one step): it stays through this frame's collisions and
    // goes at the timer's second update.
    TimeDelete* timer = CreateTimeDeleteComponent(getComponentManager(), nullptr);
    timer->start(0.0f);
    carrier->attachChild(timer);
}
// The default shot leaves the origin along z at 0.3; makeAttackBulletSetup overwrites both values.
AttackBulletSetup::AttackBulletSetup() {
    fire.firePosition = {0.0f, 0.0f, 0.0f, 1.0f};
    fire.fireVelocity = {0.0f, 0.0f, 0.3f, 1.0f};
}

// Builds the shot in order: pick the component it leaves from, take position and orientation from
// it, add the offset, turn the speed by the shot angles, then copy the bullet, homing and bomb
// fields.
AttackBulletSetup& EventerActionDefault::makeAttackBulletSetup(AttackBulletSetup& record,
                                                               const sEvent& event) {
    record = AttackBulletSetup();
    GameObject* owner = getOwnerObject();
    // The eventer itself is the source when fire_comp is empty, there is no owner, or no component
    // has that name.
    ComponentBase* from = this;
    const std::string fireComp = event.getString("fire_comp");
    if (!fireComp.empty() && owner != nullptr) {
        const std::vector<ComponentBase*> found = owner->getComponentsByName(fireComp.c_str());
        if (!found.empty()) {
            from = found.front();
        }
    }
    Matrix44 frame;
    Vector4 rotation;
    from->getWorldRotation(rotation);
    // This orientation applies to offset and speed unless fire_joint_rot replaces it with the
    // joint's below.
    Xellib::eulerToMatrix(frame, rotation);
    if (auto* model = dynamic_cast<Model*>(from); model != nullptr && from != this) {
        const std::string joint = event.getListItemName("fire_joint");
        // An empty joint name asks for joint 0 instead of the hash of an empty string.
        const Matrix44 world = model->getJointWorldMatrix(joint.empty() ? 0 : Xellib::hashName(joint));
        // The translation sits in the fourth column of the matrix, hence m[row][3].
        record.fire.firePosition = {world.m[0][3], world.m[1][3], world.m[2][3], world.m[3][3]};
        if (event.getBool("fire_joint_rot")) {
            Vector4 scale;
            Xellib::getMatrixScale(scale, world);
            const float lengths[3] = {scale.x, scale.y, scale.z};
            frame = world;
            for (int row = 0; row < 3; ++row) {
                // A zero scale leaves its row as it is rather than filling the velocity with NaN.
                if (lengths[row] != 0.0f) {
                    for (int column = 0; column < 4; ++column) {
                        // Dividing by the scale leaves rotation only, so a scaled model does not
                        // change the shot's speed: with a scale of 2 the row (2, 0, 0) becomes (1,
                        // 0, 0).
                        frame.m[row][column] /= lengths[row];
                    }
                }
                // Without its translation the matrix only turns vectors; otherwise the joint's
                // world position could leak into offset and speed.
                frame.m[row][3] = 0.0f;
            }
            frame.m[3][3] = 1.0f;
        }
    } else {
        from->getWorldPosition(record.fire.firePosition);
    }
    Vector4 offset;
    Xellib::transformVector4(offset, frame, vectorOf(event.getVector("fire_offset_pos")));
    record.fire.firePosition.x += offset.x;
    record.fire.firePosition.y += offset.y;
    record.fire.firePosition.z += offset.z;

    const float pitch = event.getFloat("fire_shot_rotX") * kDegree;
    // The yaw is negated: fire_shot_rotY of 90 turns by about -1.571 radians.
    const float yaw = -event.getFloat("fire_shot_rotY") * kDegree;
    ComponentBase* body = owner != nullptr ? static_cast<ComponentBase*>(owner) : this;
    // The axes are read directly from the component's data below, so the world matrix is brought
    // up to date first.
    body->updateWorldMatrix(true);
    const Vector4 up = body->impl().worldAxes[1];
    const Vector4 left = body->impl().worldAxes[2];
    Matrix44 turn;
    // The angles turn about the axes of the owner's body, not those of the firing joint, so a
    // tilted joint does not tilt the turning axes.
    Xellib::multiplyMatrix(turn, axisAngleMatrix(yaw, up), axisAngleMatrix(pitch, left));
    Vector4 speed;
    Xellib::transformVector4(speed, frame, vectorOf(event.getVector("fire_shot_speed")));
    // The speed is first brought into world orientation by frame and only then turned, since the
    // turning axes are world axes.
    Xellib::transformVector4(record.fire.fireVelocity, turn, speed);

    AttackBulletParam& bullet = record.bullet;
    makeAttackParam(bullet.atkParam, event, "");
    const std::string& name = event.name;
    bullet.bulletEffect = convertEffectName(event.getString("bullet_effect"), name, "bullet_effect");
    bullet.bulletEffectScale = vectorOf(event.getVector("bullet_effect_scale"));
    bullet.hitRadius = event.getFloat("hit_radius");
    bullet.boostSpeed = vectorOf(event.getVector("boost_speed"));
    bullet.boostSpeedStart = event.getFloat("boost_speed_start");
    bullet.boostSpeedLimit = event.getFloat("boost_speed_limit");
    bullet.limitDistance = event.getFloat("limit_distance");
    bullet.limitTime = event.getFloat("limit_time");
    bullet.hitMapEffect = convertEffectName(event.getString("hit_map_effect"), name, "hit_map_effect");
    bullet.hitMapSe = convertSoundName(event.getString("hit_map_se"), name, "hit_map_se");
    bullet.limitEndEffect = convertEffectName(event.getString("limitend_effect"), name, "limitend_effect");
    bullet.mapReflect = event.getBool("map_reflect") ? 1 : 0;
    const std::int32_t through = event.getInt("hit_through");
    // Bit 0 passes through targets and bit 1 through the map, so 3 sets both and 2 the map alone;
    // a value outside 0 to 3 leaves the record's defaults.
    if (through >= 0 && through <= 3) {
        bullet.throughTargets = (through & 1) != 0 ? 1 : 0;
        bullet.throughMap = (through & 2) != 0 ? 1 : 0;
    }
    record.homing.homingStartTime = event.getFloat("homing_start_time");
    record.homing.homingLimitTime = event.getFloat("homing_limit_time");
    record.homing.homingRange = event.getFloat("homing_range");
    record.homing.homingSpeedX = event.getFloat("homing_speedX");
    record.homing.homingSpeedY = event.getFloat("homing_speedY");
    // Homing values are filled in either way; this flag decides whether _startAttack_Bullet passes
    // them on, and useBomb does the same for the bomb.
    record.useHoming = event.getBool("use_homing") ? 1 : 0;

    AttackBulletBomb& bomb = record.bomb;
    makeAttackParam(bomb.atkParam, event, "bomb_");
    bomb.bombEffect = convertEffectName(event.getString("bomb_effect"), name, "bomb_effect");
    // The event's flag has the opposite sense: true stores 0 here.
    bomb.bombEffectRotate = event.getBool("bomb_effect_rot_zero") ? 0 : 1;
    bomb.bombEffectScale = vectorOf(event.getVector("bomb_effect_scale"));
    bomb.bombSe = convertSoundName(event.getString("bomb_se"), name, "bomb_se");
    bomb.bombHitRadius = event.getFloat("bomb_hit_radius");
    bomb.bombLimitTime = event.getFloat("bomb_limit_time");
    record.useBomb = event.getBool("use_bomb") ? 1 : 0;
    return record;
}

void EventerActionDefault::_startAttack_Bullet(const sEvent& event) {
    if (getOwnerObject() == nullptr) {
        return;
    }
    AttackBulletSetup record;
    makeAttackBulletSetup(record, event);
    // A null pointer stands for no homing or no bomb. The setup is a local, so the addresses
    // passed hold only until this call returns.
    fireAttackBullet(record.fire, record.bullet, record.useHoming != 0 ? &record.homing : nullptr,
                     record.useBomb != 0 ? &record.bomb : nullptr);
}

} // namespace XelEngine::Component::Action::Eventer
