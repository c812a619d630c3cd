/*
 * Makes at most one jump order per update: the order's priorities are fixed first, then two probes
 * from the same start point try to add the actions, and the order is posted only when one of them
 * succeeds.
 */
#include "Game/Character/ParkourActionComponent.h"

#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/ActionOrder.h"
#include "Game/Pawn/FieldComponent.h"

namespace {

using Xellib::Vector4;

Vector4 plus(const Vector4& a, const Vector4& b, float scale) {
    return Vector4{a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale, 1.0f};
}

} // namespace

void CParkourActionComponent::update(float step) {
    ComponentBase::update(step);
    if (!armed || character == nullptr || actionManager == nullptr) {
        return;
    }
    CActionOrder order;
    order.motionFinishedEvent = CHashWrap("SafeLanding");
    order.priority = 6;
    order.runningPriority = 17;

    Vector4 position;
    character->getWorldPosition(position);
    const Vector4 start = plus(position, probeOffset, 1.0f);
    updateWorldMatrix(false);
    Xellib::Matrix44 world;
    getWorldMatrix(world);
    const Vector4 forward = Xellib::normalized3(Vector4{world.m[0][2], world.m[1][2], world.m[2][2], 0.0f});
    // The && runs the downward probe only after the forward one fails; when both fail, armed stays
    // set and the next update probes again.
    if (!ChooseParkourJump(start, plus(start, forward, 2.0f), order) &&
        !ChooseParkourJump(start, plus(start, Vector4{0.0f, -2.0f, 0.0f, 0.0f}, 1.0f), order)) {
        return;
    }
    // Posted, and selected at once when the surface asked for it.
    actionManager->OrderImmediate(order);
    armed = false;
}
