/*
 * Moves a component to a requested spot, stopping short of whatever blocks the way.
 * RotateOffsetByYaw can work out the target from an offset, and must then run before
 * TeleportComponent. That function clamps the path from the base position to the target,
 * optionally clamps a second path straight down, and optionally turns the component to face the
 * base position. ClampTeleportPath serves both paths and adds a half turn to the angle when an
 * object sends the target to the other side.
 */
#include "Game/Pawn/CharacterMovementComponent.h"

#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using XelEngine::Component::CollisionBlock;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::HitList;
using Xellib::Vector4;

constexpr float kTeleportPi = std::numbers::pi_v<float>;
constexpr float kWallGap = 0.01f;
constexpr float kLandingDepth = 100.0f;

std::vector<CollisionBlock*> blocksUnder(ComponentBase* component) {
    return component->collectComponents<CollisionBlock>("CollisionBlock");
}

// 0.01 back from the hit toward the start.
Vector4 inFrontOf(const Vector4& hit, const Vector4& start, const Vector4& end) {
    Vector4 back{start.x - end.x, start.y - end.y, start.z - end.z, 0.0f};
    const float length = std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z);
    if (length > 0.0f) {
        // A zero-length path skips this and keeps a zero direction, which avoids a division by
        // zero and leaves the hit point without a gap.
        back = Vector4{back.x / length, back.y / length, back.z / length, 0.0f};
    }
    return Vector4{hit.x + back.x * kWallGap, hit.y + back.y * kWallGap, hit.z + back.z * kWallGap, 1.0f};
}

// The nearest hit of the segment on any block under owner.
bool nearestRayHit(ComponentBase* owner, const Vector4& start, const Vector4& end, Vector4& hitPoint) {
    bool found = false;
    float best = 0.0f;
    for (CollisionBlock* block : blocksUnder(owner)) {
        // Fresh copies for each block, so the segment stays the same whatever the test does to its
        // arguments.
        Vector4 s = start;
        Vector4 e = end;
        HitList hits;
        if (!block->checkCollisionRay(s, e, &hits)) {
            continue;
        }
        const Vector4& p = hits.point;
        // Squared distances order the hits just as well, so no root is needed.
        const float d = (p.x - start.x) * (p.x - start.x) + (p.y - start.y) * (p.y - start.y) +
                        (p.z - start.z) * (p.z - start.z);
        if (!found || d < best) {
            found = true;
            best = d;
            hitPoint = p;
        }
    }
    return found;
}

} // namespace

// Turns the offset about the vertical axis. At yaw 0 it is added as it is; at a quarter turn, base
// (1, 0, 1) with offset (0, 0, 2) gives (3, 0, 1).
void RotateOffsetByYaw(TeleportRequest& request, const Vector4& offset) {
    const float c = std::cos(request.baseYaw);
    const float s = std::sin(request.baseYaw);
    const Vector4& base = request.basePosition;
    request.target = Vector4{base.x + offset.x * c + offset.z * s, base.y + offset.y,
                             base.z - offset.x * s + offset.z * c, base.w};
}

// Checks field, barriers and objects in that order, and the first kind that blocks decides. If
// nothing blocks, out and angle stay untouched, so the caller must fill them beforehand. out may
// be the same object as start or end: it is written once, as a finished value, and neither is read
// after that.
void ClampTeleportPath(const Vector4& start, const Vector4& end, Vector4& out, float& angle) {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (manager == nullptr) {
        return;
    }
    Vector4 hit;
    // A stage without a field object still keeps its barriers and objects.
    if (ComponentBase* field = manager->getFieldObject()) {
        if (nearestRayHit(field, start, end, hit)) {
            out = inFrontOf(hit, start, end);
            return;
        }
    }
    for (ComponentBase* barrier : manager->getComponents("CBarrierComponent")) {
        if (barrier == nullptr) {
            continue;
        }
        for (CollisionBlock* block : blocksUnder(barrier)) {
            Vector4 s = start;
            Vector4 e = end;
            HitList hits;
            if (block->checkCollisionRay(s, e, &hits)) {
                out = inFrontOf(hits.point, start, end);
                return;
            }
        }
    }
    auto* probe = XelEngine::createComponent<CollisionBlock>(false);
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float dz = end.z - start.z;
    // The sphere is as wide as the path is long. A path from (0, 0, 0) to (3, 0, 4) tests radius 5
    // around (3, 0, 4).
    probe->setSphere(std::sqrt(dx * dx + dy * dy + dz * dz));
    probe->setWorldPosition(Vector4{end.x, start.y, end.z, 1.0f});
    bool inside = false;
    for (ComponentBase* object : manager->searchUserName("obj")) {
        // Keeps only names that begin with "obj".
        if (object == nullptr || std::strncmp(object->getUserName(), "obj", 3) != 0) {
            continue;
        }
        for (CollisionBlock* block : blocksUnder(object)) {
            HitList blockHits;
            HitList probeHits;
            if (block->checkCollision(probe, &probeHits, &blockHits)) {
                inside = true;
                break;
            }
        }
        if (inside) {
            // Mirrors the move through the start but keeps its height: from (0, 0, 0), end (3, 1,
            // 4) becomes (-3, 1, -4).
            out = Vector4{start.x - dx, start.y + dy, start.z - dz, 1.0f};
            angle += kTeleportPi;
            break;
        }
    }
    // The returns above come before the probe is made, so this line is reached whenever it exists.
    manager->deleteComponent(probe);
}

void TeleportComponent(const TeleportRequest& request, ComponentBase* target) {
    if (target == nullptr) {
        return;
    }
    Vector4 p = request.target;
    float a = 0.0f;
    ClampTeleportPath(request.basePosition, p, p, a);
    if (request.landing != 0) {
        // From height 5 the ray runs down to -95; a floor hit at 0 gives a height of 0.01.
        const Vector4 below{p.x, p.y - kLandingDepth, p.z, p.w};
        ClampTeleportPath(p, below, p, a);
    }
    target->setLocalPosition(p);
    for (CCharacterMovementComponent* movement :
         target->collectComponents<CCharacterMovementComponent>(CCharacterMovementComponent::kClassName)) {
        movement->airTime = 999.0f;
    }
    if (request.focus != 0) {
        const float yaw = std::atan2(request.basePosition.x - p.x, request.basePosition.z - p.z);
        float y = yaw + request.focusYawOffset + a;
        // Wraps the yaw to within half a turn either way. For y = 4, shifted is about 7.14, one
        // full turn is taken off and -2.28 remains; copysign does the same for negative angles.
        const float shifted = y + std::copysign(kTeleportPi, y);
        y -= 2.0f * kTeleportPi * std::trunc(shifted / (2.0f * kTeleportPi));
        Vector4 rotation = target->getLocalRotation();
        rotation.y = y;
        target->setLocalRotation(rotation);
    }
}
