#pragma once

#include "Runtime/Private/Obj/Component/Move/Movement.h"

#include <cstdint>
#include <memory>

namespace XelEngine::Component {

struct RotateState {
    std::uint8_t skipPitch = 1;   // the x angle is not turned
    std::uint8_t skipYaw = 0;     // the y angle is not turned
    float turnSpeed = 0.3141592f; // radians per time unit
    float turnRate = 1.0f;
};

// A movement that also turns its parent towards the way it is asked to move, at a limited speed.
// Threads: as Movement (update on the Update thread).
class RotateMovement : public Movement {
public:
    RotateMovement();
    ~RotateMovement() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override;

    void turnToMove(float step);
    // Faces the move direction at once.
    void faceMoveNow();

    RotateState& rotateState() { return *_rotate; }

private:
    std::unique_ptr<RotateState> _rotate;
};

} // namespace XelEngine::Component
