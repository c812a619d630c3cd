#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"

#include <cmath>
#include <numbers>

namespace XelEngine::Component {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;

// One angle turned from g towards h by at most f, the short way round, kept in [0, 2pi).
float turnAngle(float g, float h, float f) {
    if (!(g > 0.0f)) {
        g += kTwoPi;
    }
    if (!(h > 0.0f)) {
        h += kTwoPi;
    }
    float d = h - g;
    if (d >= kPi) {
        d = h - kTwoPi - g;
    } else if (d < -kPi) {
        d = kTwoPi + h - g;
    }
    float result = f < std::fabs(d) ? g + d / std::fabs(d) * f : g + d;
    if (result >= kTwoPi) {
        result -= kTwoPi;
    } else if (result < 0.0f) {
        result += kTwoPi;
    }
    return result;
}

} // namespace

RotateMovement::RotateMovement() : _rotate(std::make_unique<RotateState>()) {}

RotateMovement::~RotateMovement() = default;

void RotateMovement::registerClassNames() {
    Movement::registerClassNames();
    registerClassName("RotateMovement");
}

const char* RotateMovement::getClassName() const {
    return "RotateMovement";
}

void RotateMovement::update(float step) {
    Movement::update(step);
    turnToMove(step);
}

void RotateMovement::turnToMove(float step) {
    const Xellib::Vector4 v = state().moveInput;
    const float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(lengthSq > 0.0f)) {
        return;
    }
    const float f = _rotate->turnRate * _rotate->turnSpeed * step;
    if (!(f > 0.0f)) {
        return;
    }
    ComponentBase* parent = getParent();
    if (parent == nullptr) {
        return;
    }
    const float length = std::sqrt(lengthSq);
    const float nx = v.x / length;
    const float ny = v.y / length;
    const float nz = v.z / length;
    Xellib::Vector4 r;
    parent->getWorldRotation(r);
    bool turned = false;
    if (_rotate->skipPitch == 0) {
        r.x = turnAngle(r.x, std::atan2(std::sqrt(nz * nz + nx * nx), ny) - kPi / 2.0f, f);
        turned = true;
    }
    if (_rotate->skipYaw == 0) {
        r.y = turnAngle(r.y, std::atan2(nx, nz), f);
        turned = true;
    }
    if (turned) {
        parent->setWorldRotation(r);
    }
}

void RotateMovement::faceMoveNow() {
    const float speed = _rotate->turnSpeed;
    const float rate = _rotate->turnRate;
    _rotate->turnSpeed = kTwoPi;
    _rotate->turnRate = 1.0f;
    turnToMove(1.0f);
    _rotate->turnSpeed = speed;
    _rotate->turnRate = rate;
}

} // namespace XelEngine::Component
