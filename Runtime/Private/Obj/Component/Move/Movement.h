#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XelEngine::Component {

// One queued curve-driven displacement (knock-back, dash, projectile path).
struct CurveMove {
    static constexpr std::int32_t kLocalAxes = 1;   // the request vector is in the component's axes
    static constexpr std::int32_t kDampOnField = 2; // damped when the object hits the field
    static constexpr std::int32_t kNoGravity = 4;   // no gravity while the move runs

    Xellib::Vector4 request{0.0f, 0.0f, 0.0f, 0.0f};
    float duration = 1.0f; // in time-step units, positive
    std::string curveName = "EasyInDown";
    std::int32_t flags = 0;
    float elapsed = 0.0f;
    Xellib::Vector4 worldDisplacement{0.0f, 0.0f, 0.0f, 0.0f};
};

struct MovementState {
    Xellib::Vector4 frameMove{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 velocity{};
    float speed = 0.0f;
    Xellib::Vector4 moveInput{};
    Xellib::Vector4 moveDirection{};
    Xellib::Vector4 travel{};
    float targetSpeed = 0.0f;
    float acceleration = 0.1f;
    float braking = 0.25f;
    float gravity = 239.0f; // 239.0: the world's gravity step
    float floorAngle = 0.5235988f;
    float lastTimeStep = 0.0f;
    Xellib::Vector4 ownGravityDirection{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint8_t ownGravity = 0;
    std::uint8_t onFloor = 1;
    std::uint8_t floorHit = 0;
    float inputScale = 1.0f;
    float brakingScale = 1.0f;
    float travelScale = 1.0f;
    float curveMoveScale = 1.0f;
    float fallScale = 1.0f;
    float slideFactor = 1.0f;
    std::vector<CurveMove> curveMoves;
    Xellib::Vector4 curveDisplacement{};
    Xellib::Vector4 fallVelocity{};
};

// Moves its parent: steers a requested move vector, adds queued curve moves and falls under gravity;
// the sum is the parent's pending move for the manager's move phase. Logic only: not rendered, no
// transform copy for drawing.
// Threads: update on the Update thread (update phase), applyMove on the move worker after that root's
// update, resolvePush from collision handling in the update phase; other components set the state
// directly from the Update thread.
class Movement : public ComponentBase {
public:
    Movement();
    ~Movement() override;

    void update(float step) override;
    void applyMove() override;
    void registerClassNames() override;
    const char* getClassName() const override;
    // Bends a contact's push-out vector p; true for a floor hit (the fall stops).
    virtual bool resolvePush(Xellib::Vector4& push, bool fromField);

    void setMoveVector(const Xellib::Vector4& v);
    void addCurveMove(const CurveMove& request);
    void clearCurveMoves();
    void getCurveMoves(std::vector<CurveMove*>& out);

    MovementState& state() { return *_state; }
    const MovementState& state() const { return *_state; }

private:
    Xellib::Vector4 gravityDirection() const;

    std::unique_ptr<MovementState> _state;
};

} // namespace XelEngine::Component
