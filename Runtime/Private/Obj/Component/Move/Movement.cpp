#include "Runtime/Private/Obj/Component/Move/Movement.h"

#include "Runtime/Private/System/Curve.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/System/Assert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace XelEngine::Component {

namespace {

using Xellib::dot3;
using Xellib::normalized3;
using Xellib::Vector4;

constexpr float kUnsetGravity = 239.0f;

float lengthSquared3(const Vector4& v) {
    return dot3(v, v);
}

} // namespace

Movement::Movement() : _state(std::make_unique<MovementState>()) {
    // Logic only: hidden, and its record is not copied for drawing.
    setRender(false, false);
    impl().syncVariable.setSync(false);
}

Movement::~Movement() = default;

void Movement::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("Movement");
}

const char* Movement::getClassName() const {
    return "Movement";
}

void Movement::setMoveVector(const Vector4& v) {
    MovementState& s = *_state;
    const Vector4 difference{v.x - s.velocity.x, v.y - s.velocity.y, v.z - s.velocity.z, 0.0f};
    if (!(lengthSquared3(difference) > 0.0f)) {
        return;
    }
    s.moveInput = v;
    s.targetSpeed = std::sqrt(lengthSquared3(v)) * s.inputScale;
    s.moveDirection = normalized3(v); // a zero vector is kept as given
}

void Movement::addCurveMove(const CurveMove& request) {
    XEL_ASSERT(request.duration > 0.0f, "curve move needs a positive duration");
    if (!(request.duration > 0.0f)) {
        return;
    }
    CurveMove move = request;
    move.elapsed = 0.0f;
    move.worldDisplacement = request.request;
    if ((request.flags & CurveMove::kLocalAxes) != 0) {
        updateWorldMatrix(true);
        const Vector4* axes = impl().worldAxes; // +Z, +Y, -X
        const Vector4& v = request.request;
        move.worldDisplacement = Vector4{v.x * axes[2].x + v.y * axes[1].x + v.z * axes[0].x,
                                         v.x * axes[2].y + v.y * axes[1].y + v.z * axes[0].y,
                                         v.x * axes[2].z + v.y * axes[1].z + v.z * axes[0].z, v.w};
    }
    _state->curveMoves.push_back(std::move(move));
}

void Movement::clearCurveMoves() {
    _state->curveMoves.clear();
}

void Movement::getCurveMoves(std::vector<CurveMove*>& out) {
    out.clear();
    for (CurveMove& move : _state->curveMoves) {
        out.push_back(&move);
    }
}

Vector4 Movement::gravityDirection() const {
    if (_state->ownGravity != 0) {
        return _state->ownGravityDirection;
    }
    const float* d = WorldManager::getInstance()->params()->gravityDirection;
    return Vector4{d[0], d[1], d[2], d[3]};
}

void Movement::update(float t) {
    MovementState& s = *_state;
    WorldManager::Params& world = *WorldManager::getInstance()->params();
    s.lastTimeStep = t;
    float g = s.gravity == kUnsetGravity ? world.gravityStep : s.gravity;
    g = -g;

    // Steering, one whole step at a time and a partial last one.
    s.travel = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    if (s.targetSpeed > 0.0f || s.speed > 0.0f) {
        for (float r = t; r > 0.0f; r -= 1.0f) {
            Vector4 v = s.velocity;
            const float speed = s.speed;
            if (speed > 0.0f) {
                const float k =
                    s.targetSpeed > 0.0f ? (dot3(normalized3(v), s.moveDirection) + 1.0f) / 2.0f : 0.0f;
                const float keep = 1.0f - (1.0f - k) * s.braking * s.brakingScale;
                v.x *= keep;
                v.y *= keep;
                v.z *= keep;
            }
            if (s.targetSpeed > 0.0f) {
                v.x += s.moveDirection.x * s.acceleration;
                v.y += s.moveDirection.y * s.acceleration;
                v.z += s.moveDirection.z * s.acceleration;
                v.w += s.moveDirection.w;
                if (lengthSquared3(v) > s.targetSpeed * s.targetSpeed) {
                    const Vector4 n = normalized3(v);
                    const float length =
                        s.targetSpeed < speed
                            ? std::max(s.targetSpeed, std::min(speed, (1.0f - s.braking) * speed))
                            : s.targetSpeed;
                    v.x = n.x * length;
                    v.y = n.y * length;
                    v.z = n.z * length;
                }
            }
            if (lengthSquared3(v) <= 1e-7f) {
                s.velocity = Vector4{};
                s.speed = 0.0f;
                break;
            }
            const float f = std::min(r, 1.0f);
            s.velocity.x += (v.x - s.velocity.x) * f;
            s.velocity.y += (v.y - s.velocity.y) * f;
            s.velocity.z += (v.z - s.velocity.z) * f;
            s.velocity.w = v.w;
            s.speed = std::sqrt(lengthSquared3(s.velocity));
            s.travel.x += s.velocity.x * f;
            s.travel.y += s.velocity.y * f;
            s.travel.z += s.velocity.z * f;
            s.travel.w += s.velocity.w * f;
        }
        s.travel.x *= s.travelScale;
        s.travel.y *= s.travelScale;
        s.travel.z *= s.travelScale;
    }

    // Curve moves: each update's share is normalised by the curve's mean, so a move adds up to its
    // whole displacement over its duration.
    Curve* curves = Curve::getInstance();
    s.curveDisplacement = Vector4{};
    for (auto it = s.curveMoves.begin(); it != s.curveMoves.end();) {
        CurveMove& move = *it;
        const float p0 = std::clamp(move.elapsed / move.duration, 0.0f, 1.0f);
        const float y0 = curves->evaluate(move.curveName, p0);
        const float elapsed = std::clamp(move.elapsed + t, 0.0f, move.duration);
        const float p1 = std::clamp(elapsed / move.duration, 0.0f, 1.0f);
        const float y1 = curves->evaluate(move.curveName, p1);
        const float part = (elapsed - move.elapsed) / move.duration;
        const CurveRecord* record = curves->findCurve(move.curveName);
        // A flat-zero curve has mean 0 and moves nothing (the division would give NaN).
        float share = 0.0f;
        if (record != nullptr && record->mean != 0.0f) {
            share = std::clamp((y0 + y1) / 2.0f * part / record->mean, 0.0f, 1.0f);
        }
        s.curveDisplacement.x += move.worldDisplacement.x * share;
        s.curveDisplacement.y += move.worldDisplacement.y * share;
        s.curveDisplacement.z += move.worldDisplacement.z * share;
        move.elapsed = elapsed;
        if (move.elapsed < move.duration && (move.flags & CurveMove::kNoGravity) != 0) {
            g = 0.0f;
        }
        if (move.elapsed >= move.duration) {
            it = s.curveMoves.erase(it);
        } else {
            ++it;
        }
    }

    // Gravity with drag.
    const Vector4 d = gravityDirection();
    Vector4 fallMove{};
    if (t > 0.0f) {
        float r = t;
        do {
            const float f = std::min(r, 1.0f);
            s.fallVelocity.x += d.x * g * f;
            s.fallVelocity.y += d.y * g * f;
            s.fallVelocity.z += d.z * g * f;
            const float k = std::clamp(f * world.drag + 1.0f, 0.0f, 1.0f);
            s.fallVelocity.x *= k;
            s.fallVelocity.y *= k;
            s.fallVelocity.z *= k;
            s.fallVelocity.w *= k;
            fallMove.x += s.fallVelocity.x * s.fallScale * f;
            fallMove.y += s.fallVelocity.y * s.fallScale * f;
            fallMove.z += s.fallVelocity.z * s.fallScale * f;
            r -= 1.0f;
        } while (r > 0.0f);
    }

    // On a slope the fall drags the walk along it.
    if (s.onFloor != 0 && s.slideFactor > 0.0f && lengthSquared3(s.fallVelocity) > 0.0f) {
        const Vector4 n = normalized3(s.fallVelocity);
        const float travelLength = std::sqrt(lengthSquared3(s.travel)) * s.slideFactor;
        fallMove.x += n.x * travelLength;
        fallMove.y += n.y * travelLength;
        fallMove.z += n.z * travelLength;
    }

    s.frameMove = Vector4{fallMove.x + s.travel.x + s.curveDisplacement.x * s.curveMoveScale,
                          fallMove.y + s.travel.y + s.curveDisplacement.y * s.curveMoveScale,
                          fallMove.z + s.travel.z + s.curveDisplacement.z * s.curveMoveScale, 1.0f};
    if (ComponentBase* parent = getParent()) {
        parent->addMove(s.frameMove, false);
    }
}

void Movement::applyMove() {
    ComponentBase::applyMove();
    if (_state->lastTimeStep > 0.0f) {
        _state->onFloor = _state->floorHit;
        _state->floorHit = 0;
    }
}

bool Movement::resolvePush(Vector4& push, bool fromField) {
    MovementState& s = *_state;
    const float pushLengthSquared = lengthSquared3(push);
    if (!(pushLengthSquared > 0.0f) || !(lengthSquared3(s.fallVelocity) > 0.0f)) {
        return false;
    }
    const Vector4 n = normalized3(push);
    const Vector4 d = normalized3(s.fallVelocity);
    if (!fromField) {
        // Pushes between objects lose their component along the fall axis.
        const Vector4 m{n.x * (1.0f - std::fabs(d.x)), n.y * (1.0f - std::fabs(d.y)),
                        n.z * (1.0f - std::fabs(d.z)), 0.0f};
        const float length = std::sqrt(pushLengthSquared);
        if (lengthSquared3(m) > 0.0f) {
            const Vector4 direction = normalized3(m);
            push.x = direction.x * length;
            push.y = direction.y * length;
            push.z = direction.z * length;
        } else {
            updateWorldMatrix(true);
            const Vector4& forward = impl().worldAxes[0];
            push = Vector4{forward.x * length, forward.y * length, forward.z * length, forward.w};
        }
        return false;
    }

    for (CurveMove& move : s.curveMoves) {
        if ((move.flags & CurveMove::kDampOnField) != 0 && move.elapsed > 0.0f) {
            const float k = std::max(-dot3(n, d), 0.0f);
            move.worldDisplacement.x *= 1.0f - std::fabs(d.x) * k;
            move.worldDisplacement.y *= 1.0f - std::fabs(d.y) * k;
            move.worldDisplacement.z *= 1.0f - std::fabs(d.z) * k;
        }
    }
    const Vector4 g = gravityDirection();
    const float limit = s.floorAngle / (std::numbers::pi_v<float> / 2.0f) - 1.0f;
    const float fallAlongPush = dot3(d, n);
    if (dot3(g, n) < limit && fallAlongPush < limit) {
        s.floorHit = 1;
        const float keep = std::clamp(fallAlongPush + 1.0f, 0.0f, 1.0f);
        s.fallVelocity.x *= keep;
        s.fallVelocity.y *= keep;
        s.fallVelocity.z *= keep;
        push.x = -(d.x * push.x);
        push.y = -(d.y * push.y);
        push.z = -(d.z * push.z);
        return true;
    }
    return false;
}

} // namespace XelEngine::Component
