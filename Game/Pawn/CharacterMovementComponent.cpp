/*
 * Moves and turns a character from the events of its hub. Setup binds the handlers, which store
 * orders and mode flags and recompute the values derived from them: move speed, acceleration and
 * gravity. Each update runs the base movement, chooses an aim point and turns the parent toward
 * it. applyMove only records that floor contact and the grounded flag disagree;
 * ReportGroundChange, run as a post-move hook, sends the change through the hub, and the handlers
 * bound here then flip the flag.
 */
#include "Game/Pawn/CharacterMovementComponent.h"

#include "Common/TimerEventComponent.h"
#include "Game/Character/PawnSpeedTable.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/System/Event.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

using Xellib::Vector4;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
// A pawn off the floor still counts as grounded while airTime is below this, so a small bump does
// not start the air state.
constexpr float kGraceFrames = 5.0f;
constexpr float kFallDeadHeight = -40.0f;

float length3(const Vector4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Short way round: from current toward target by at most maxStep, result in [0, 2pi).
float stepAngle(float current, float target, float maxStep) {
    // Lifts angles from (-pi, 0] into (pi, 2pi], so both inputs share one range before they are
    // subtracted; 0 is carried as 2pi.
    if (current <= 0.0f) {
        current += kTwoPi;
    }
    if (target <= 0.0f) {
        target += kTwoPi;
    }
    // For current 0.1 and target 6.2 the difference 6.1 wraps to about -0.18, so the turn passes
    // through 0 instead of going nearly all the way round. With maxStep 0.05 the result is 0.05.
    float diff = target - current;
    if (diff >= kPi) {
        diff -= kTwoPi;
    } else if (diff < -kPi) {
        diff += kTwoPi;
    }
    if (std::fabs(diff) > maxStep) {
        diff = std::copysign(maxStep, diff);
    }
    // One wrap is enough, since the difference is at most pi either way. A current angle of 0,
    // carried as 2pi, comes back as 0 here.
    float result = current + diff;
    if (result >= kTwoPi) {
        result -= kTwoPi;
    } else if (result < 0.0f) {
        result += kTwoPi;
    }
    return result;
}

// Loops instead of wrapping once, so an angle several turns off also lands in [-pi, pi]; both ends
// stay as they are.
float wrapPi(float a) {
    while (a > kPi) {
        a -= kTwoPi;
    }
    while (a < -kPi) {
        a += kTwoPi;
    }
    return a;
}

// Callback type for the timer made in StartFallDeadWatch. It holds a bare pointer, so the timer, a
// child of the owner, must not outlive it.
struct FallDeadCheck {
    CCharacterMovementComponent* owner;
    void operator()() const;
};

} // namespace

CCharacterMovementComponent::CCharacterMovementComponent() = default;

CCharacterMovementComponent::~CCharacterMovementComponent() {
    // The hook captures this, so it has to go before the component does. The flag is set only if
    // Setup found a manager, and the manager is looked up again because it may be gone by now.
    if (_hooked) {
        if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
            manager->removePostMoveHook(this);
        }
    }
}

void CCharacterMovementComponent::registerClassNames() {
    RotateMovement::registerClassNames();
    registerClassName(kClassName);
}

const char* CCharacterMovementComponent::getClassName() const {
    return kClassName;
}

void CCharacterMovementComponent::Setup(CEvent* hub) {
    // Only the first non-null hub counts; later calls return here, so the handlers and the hook
    // are never registered twice.
    if (_hub != nullptr || hub == nullptr) {
        return;
    }
    _hub = hub;
    // Makes what is sent to the hub reach the handlers bound on _events.
    hub->AddChild(&_events);
    bindEvents();
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->addPostMoveHook(this, [this] { ReportGroundChange(); });
        _hooked = true;
    }
    // The state holds only the derived results, so they are computed once here instead of waiting
    // for the first event that changes an input.
    UpdateGravity();
    UpdateAcceleration();
}

void CCharacterMovementComponent::bindEvents() {
    // Wraps each handler to return false, which keeps it bound for later sends. The handlers cast
    // data without a check, so a sender must pass exactly the type named in the cast.
    const auto bind = [this](const char* name, auto function) {
        _events.Bind(name, [function](void* data) {
            function(data);
            return false;
        });
    };
    bind("FallMove", [this](void* data) { state().fallVelocity = *static_cast<const Vector4*>(data); });
    // The velocity arrives in the pawn's own space and is turned by its yaw only, with the height
    // kept: at yaw pi/2, (0, 5, 3) becomes (3, 5, 0).
    bind("Jump", [this](void* data) {
        const Vector4& v = *static_cast<const Vector4*>(data);
        Vector4 rotation;
        getWorldRotation(rotation);
        const float c = std::cos(rotation.y);
        const float s = std::sin(rotation.y);
        state().fallVelocity = Vector4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
    });
    bind("UpdateGravityScale", [this](void* data) {
        gravityScale = *static_cast<const float*>(data);
        UpdateGravity();
    });
    // The flag is set first because both updates read it. Landing also ends an exemption given by
    // "IgnoreFallDead".
    bind("StartGround", [this](void*) {
        grounded = 1;
        fallDeadExempt = 0;
        UpdateMoveSpeed();
        UpdateAcceleration();
    });
    bind("StartAir", [this](void*) { onStartAir(); });
    bind("StartLockon", [this](void*) {
        lockon = 1;
        UpdateMoveSpeed();
    });
    bind("EndLockon", [this](void*) {
        lockon = 0;
        UpdateMoveSpeed();
    });
    // Leaves the move speed alone, since UpdateMoveSpeed looks only at the plain lock-on.
    bind("StartAutoLockon", [this](void* data) {
        autoLockon = 1;
        lockonFocus = *static_cast<const Vector4*>(data);
    });
    bind("EndAutoLockon", [this](void*) { autoLockon = 0; });
    bind("OrderMove", [this](void* data) {
        order = *static_cast<const OrderMoveRecord*>(data);
        UpdateMoveSpeed();
        SendPawnSpeed();
    });
    bind("OnMove", [this](void*) {
        if (moving == 0) {
            moving = 1;
            SendPawnSpeed();
        }
    });
    bind("OffMove", [this](void*) {
        if (moving != 0) {
            // Takes back the entry that SendPawnSpeed adds under the same "Move" key. The hub
            // cannot be null here, as Setup stores it before binding.
            moving = 0;
            CHashWrap key("Move");
            _hub->Send("RemovePawnSpeed", &key);
        }
    });
    bind("OnDash", [this](void*) {
        dash = 1;
        UpdateMoveSpeed();
    });
    bind("OffDash", [this](void*) {
        dash = 0;
        // Must run before UpdateMoveSpeed: with braking set, the pawn keeps the dash rate, while a
        // zero brake time lets the speed drop at once.
        startBrake();
        UpdateMoveSpeed();
    });
    bind("StartLockonRotate", [this](void*) { lockonTurn = 1; });
    bind("EndLockonRotate", [this](void*) { lockonTurn = 0; });
    bind("UpdateLockonFocus", [this](void* data) {
        lockonFocus = *static_cast<const Vector4*>(data);
        // Makes TurnTowardAimPoint turn even if the new focus equals the last aim point.
        focusChanged = 1;
    });
    bind("StartDashBrake", [this](void*) { startBrake(); });
    bind("EndDashBrake", [this](void*) {
        braking = 0;
        brakeFrames = 0.0f;
        UpdateAcceleration();
    });
    bind("StartStickToSpeed", [this](void*) { stickSpeed = 1; });
    bind("EndStickToSpeed", [this](void*) { stickSpeed = 0; });
    bind("StartTeleport",
         [this](void* data) { TeleportComponent(*static_cast<const TeleportRequest*>(data), getParent()); });
    bind("StartCoolFinishDamage", [this](void*) {
        // A factor of its own, so the end event restores gravity without touching the scale or the
        // enable flag.
        coolFinishGravity = 0.0f;
        UpdateGravity();
    });
    bind("EndCoolFinishDamage", [this](void*) {
        coolFinishGravity = 1.0f;
        UpdateGravity();
    });
    bind("UnrealPhysics", [this](void*) { physicsHandedOver = 1; });
    bind("SetMoveSpeedScale", [this](void* data) {
        moveSpeedScale = *static_cast<const float*>(data);
        UpdateMoveSpeed();
    });
    // Answers through data with the configured rate alone, before stick, dash, lock-on or the
    // speed scale.
    bind("GetSettingMoveSpeed",
         [this](void* data) { *static_cast<float*>(data) = grounded != 0 ? rates.run : rates.air; });
    bind("OnAirSpeed", [this](void*) { airSpeed = 1; });
    bind("OffAirSpeed", [this](void*) { airSpeed = 0; });
    bind("EnableGravity", [this](void*) {
        gravityEnabled = 1;
        UpdateGravity();
    });
    bind("DisableGravity", [this](void*) {
        gravityEnabled = 0;
        UpdateGravity();
    });
    bind("ResetMove", [this](void*) { ResetMove(); });
    bind("ResetGravity", [this](void*) { state().fallVelocity = Vector4{}; });
    bind("GetLastStandPos", [this](void* data) { *static_cast<Vector4*>(data) = lastStandPosition; });
    bind("StartStun", [this](void*) {
        order.stick = Vector4{};
        order.direction = Vector4{};
    });
    bind("StartPlayerControl", [this](void*) {
        aiControl = 0;
        UpdateRotateLocks();
    });
    bind("StartAIControl", [this](void*) {
        aiControl = 1;
        UpdateRotateLocks();
    });
    bind("EndControl", [this](void*) {
        aiControl = 0;
        UpdateRotateLocks();
    });
    bind("SetMoveRotateEnable", [this](void* data) {
        // Two bytes, yaw first and then pitch. They matter only under AI control.
        const auto* enables = static_cast<const std::uint8_t*>(data);
        yawTurnEnabled = enables[0];
        pitchTurnEnabled = enables[1];
        UpdateRotateLocks();
    });
    bind("StartFallDead", [this](void*) { StartFallDeadWatch(); });
    bind("IgnoreFallDead", [this](void*) { fallDeadExempt = 1; });
}

void CCharacterMovementComponent::startBrake() {
    // Converts the time to frames at 60 a second: 0.5 becomes 30. A zero time starts no brake.
    brakeFrames = rates.brakeTime * 60.0f;
    if (brakeFrames > 0.0f) {
        braking = 1;
        UpdateAcceleration();
    }
}

// The first matching mode wins: air, then dash or brake, then lock-on, then the stick. On the
// ground a stick length of 0.5 with walk rate 2 gives 1, while from 0.9 up the full run rate
// applies. In the air the stick counts only while airSpeed is set. The scale applies to every
// mode.
void CCharacterMovementComponent::UpdateMoveSpeed() {
    const float s = order.length;
    float speed = 0.0f;
    if (grounded == 0) {
        speed = airSpeed != 0 ? s * rates.air : rates.air;
    } else if (dash != 0 || braking != 0) {
        speed = rates.dash;
    } else if (lockon != 0) {
        speed = s * rates.lockon;
    } else if (s < 0.9f) {
        speed = s * rates.walk;
    } else {
        speed = rates.run;
    }
    speed *= moveSpeedScale;
    if (speed != moveSpeed) {
        moveSpeed = speed;
    }
}

void CCharacterMovementComponent::UpdateAcceleration() {
    float a = rates.airAcceleration;
    if (grounded != 0) {
        // Braking matters only on the ground; the air rate ignores it.
        a = braking != 0 ? rates.brakeAcceleration : rates.groundAcceleration;
    }
    state().acceleration = std::clamp(a, 0.0f, 1.0f);
}

void CCharacterMovementComponent::UpdateGravity() {
    const float world = XelEngine::WorldManager::getInstance()->params()->gravityStep;
    // The factors multiply, so a single zero among them stops gravity whatever the others hold.
    state().gravity = gravityEnabled != 0 ? world * gravityScale * coolFinishGravity : 0.0f;
}

void CCharacterMovementComponent::UpdateRotateLocks() {
    XelEngine::Component::RotateState& r = rotateState();
    // Without AI control the pawn turns in yaw only, whatever the enable bytes say; they are kept
    // for the next time the AI takes over.
    if (aiControl != 0) {
        r.skipYaw = yawTurnEnabled == 0 ? 1 : 0;
        r.skipPitch = pitchTurnEnabled == 0 ? 1 : 0;
    } else {
        r.skipYaw = 0;
        r.skipPitch = 1;
    }
}

void CCharacterMovementComponent::ApplyMoveOrder() {
    Vector4 d = order.direction;
    // A dash or brake moves at full speed however lightly the stick is tilted, so the direction is
    // brought to unit length: (0.3, 0, 0.4) becomes (0.6, 0, 0.8). With no direction given, the
    // pawn moves the way it faces.
    if (dash != 0 || braking != 0) {
        if (length3(d) < 0.0001f) {
            // The axis read next comes from the world matrix, which has to be current.
            updateWorldMatrix(true);
            d = impl().worldAxes[0]; // forward (+Z)
        }
        const float length = length3(d);
        if (length > 0.0f) {
            d = Vector4{d.x / length, d.y / length, d.z / length, d.w / length};
        }
    }
    setMoveVector(Vector4{d.x * moveSpeed, d.y * moveSpeed, d.z * moveSpeed, d.w * moveSpeed});
}

void CCharacterMovementComponent::update(float step) {
    // The plain movement: the rotating movement's own turn is replaced by the aim below.
    Movement::update(step);
    float factor = 1.0f;
    // A dash with the stick held breaks out of lock-on aiming. Under lock-on without lockonTurn,
    // the aim point is left as it was.
    if (lockon != 0 && !(dash != 0 && order.length > 0.0f)) {
        if (lockonTurn != 0) {
            aimPoint = lockonFocus;
            if (grounded == 0) {
                factor = 0.2f;
            }
        }
    } else if (autoLockon != 0 && step >= 1.0f) {
        aimPoint = lockonFocus;
        factor = 0.5f;
    } else {
        AimAtMoveDirection();
    }
    TurnTowardAimPoint(factor * step);
    airTime += step;
    // Ends the brake if no "EndDashBrake" came first. The acceleration is recomputed because it
    // was chosen for braking.
    if (brakeFrames > 0.0f) {
        brakeFrames -= step;
        if (brakeFrames <= 0.0f) {
            braking = 0;
            brakeFrames = 0.0f;
            UpdateAcceleration();
        }
    }
}

// Rotates nothing itself: it steps the parent's angles toward the movement by a limited amount and
// puts the aim point one unit ahead along the result. TurnTowardAimPoint does the turning.
void CCharacterMovementComponent::AimAtMoveDirection() {
    const Vector4 v = state().moveInput;
    // Written as a negated comparison so that a NaN length is turned away too.
    if (!(length3(v) > 0.0f)) {
        return;
    }
    ComponentBase* parent = getParent();
    if (parent == nullptr) {
        return;
    }
    Vector4 e;
    parent->getWorldRotation(e);
    const XelEngine::Component::RotateState& r = rotateState();
    const float maxStep = r.turnRate * r.turnSpeed;
    bool processed = false;
    if (r.skipPitch == 0) {
        // atan2 measures from straight up, so subtracting pi/2 gives 0 for level movement and
        // -pi/2 for straight up.
        e.x = stepAngle(e.x, std::atan2(std::sqrt(v.x * v.x + v.z * v.z), v.y) - kPi / 2.0f, maxStep);
        processed = true;
    }
    if (r.skipYaw == 0) {
        e.y = stepAngle(e.y, std::atan2(v.x, v.z), maxStep);
        processed = true;
    }
    if (!processed) {
        return;
    }
    Vector4 position;
    parent->getWorldPosition(position);
    // The rotation of e applied to +Z.
    const float cx = std::cos(e.x);
    aimPoint = Vector4{position.x + std::sin(e.y) * cx, position.y - std::sin(e.x),
                       position.z + std::cos(e.y) * cx, 1.0f};
}

void CCharacterMovementComponent::TurnTowardAimPoint(float t) {
    if (physicsHandedOver != 0) {
        return;
    }
    if (focusChanged != 0) {
        focusChanged = 0;
    } else {
        const Vector4 d{aimPoint.x - lastAimPoint.x, aimPoint.y - lastAimPoint.y, aimPoint.z - lastAimPoint.z,
                        0.0f};
        // An aim point that has not moved since the last turn asks for no new one.
        if (length3(d) < FLT_MIN) {
            return;
        }
    }
    lastAimPoint = aimPoint;
    Vector4 position;
    getWorldPosition(position);
    const float dx = aimPoint.x - position.x;
    const float dz = aimPoint.z - position.z;
    ComponentBase* parent = getParent();
    // With the aim point directly above, below or at the pawn there is no heading; atan2(0, 0)
    // would turn it toward +Z.
    if (parent == nullptr || (dx == 0.0f && dz == 0.0f)) {
        return;
    }
    const float yaw = std::atan2(dx, dz);
    Vector4 e;
    parent->getWorldRotation(e);
    const float blend = std::clamp(t, 0.0f, 1.0f);
    // Blends yaw the short way and leaves the other angles alone. From 3.0 toward -3.0 the
    // difference -6.0 wraps to about 0.283; a blend of 0.2 gives about 3.057, heading across pi.
    e.y = wrapPi(e.y + wrapPi(yaw - e.y) * blend);
    parent->setLocalRotation(e);
}

void CCharacterMovementComponent::applyMove() {
    // The base records the floor contact of the step as its on-floor byte.
    Movement::applyMove();
    std::uint8_t onGround = state().onFloor;
    if (onGround != 0) {
        airTime = 0.0f;
        // Stored on real contact only, so the grace frames below never move it off the floor.
        getWorldPosition(lastStandPosition);
    } else if (airTime < kGraceFrames) {
        onGround = 1;
    }
    // Only recorded: the hub's handlers belong to the update thread (ReportGroundChange).
    if ((onGround != 0) != (grounded != 0)) {
        // Compared with the grounded flag, not the previous step, so a change undone before the
        // report falls back to kNone.
        _pendingGround = onGround != 0 ? GroundChange::kLanded : GroundChange::kLeft;
    } else {
        _pendingGround = GroundChange::kNone;
    }
}

void CCharacterMovementComponent::ReportGroundChange() {
    // Cleared before sending, so one recorded change is reported at most once.
    const GroundChange change = std::exchange(_pendingGround, GroundChange::kNone);
    if (_hub == nullptr || change == GroundChange::kNone) {
        return;
    }
    if (change == GroundChange::kLanded) {
        // Goes out while grounded is still 0; the "StartGround" handler sets it afterwards.
        _hub->Send("StartLanding", nullptr);
        _hub->Send("StartGround", nullptr);
    } else {
        _hub->Send("StartAir", nullptr);
    }
}

void CCharacterMovementComponent::onStartAir() {
    // Cleared first, because both updates choose their rates by it.
    grounded = 0;
    UpdateMoveSpeed();
    UpdateAcceleration();
    // Leaving the ground during a brake carries the dash along: with forward (0, 0, 1) and a dash
    // rate of 0.2, z gains 0.2 on top of the present fall velocity.
    if (braking != 0) {
        ComponentBase* root = getRoot() != nullptr ? getRoot() : this;
        root->updateWorldMatrix(true);
        const Vector4 forward = root->impl().worldAxes[0];
        Vector4& fall = state().fallVelocity;
        fall.x += forward.x * rates.dash;
        fall.y += forward.y * rates.dash;
        fall.z += forward.z * rates.dash;
    }
}

// Clears the motion but not the order or the dash and ground flags, so a later move order takes
// effect as usual.
void CCharacterMovementComponent::ResetMove() {
    braking = 0;
    brakeFrames = 0.0f;
    UpdateAcceleration();
    setMoveVector(Vector4{});
    state().velocity = Vector4{};
    state().speed = 0.0f;
    clearCurveMoves();
    state().fallVelocity = Vector4{};
}

void CCharacterMovementComponent::SendPawnSpeed() {
    if (moving != 0 && stickSpeed != 0 && order.length > 0.0f && _hub != nullptr) {
        // Passes on the stick length, not the computed speed, and only while the pawn moves with
        // stick speed on.
        PawnSpeedEntry entry{CHashWrap("Move"), order.length};
        _hub->Send(_addPawnSpeed, &entry);
    }
}

namespace {

void FallDeadCheck::operator()() const {
    owner->CheckFallDead();
}

} // namespace

void CCharacterMovementComponent::StartFallDeadWatch() {
    auto* watch = XelEngine::createComponent<CTimerEventComponent<FallDeadCheck>>(true, FallDeadCheck{this});
    watch->interval = 1.0f;
    watch->repeat = true;
    watch->maxStep = FLT_MAX;
    watch->maxFires = 1;
    attachChild(watch);
}

void CCharacterMovementComponent::CheckFallDead() {
    if (grounded != 0 || fallDeadExempt != 0 || _hub == nullptr) {
        return;
    }
    Vector4 position;
    getWorldPosition(position);
    // NaN compares false with any height, so it needs its own test. A pawn at exactly -40 is still
    // alive.
    if (position.y < kFallDeadHeight || std::isnan(position.y)) {
        _hub->Send("Dead", nullptr);
    }
}
