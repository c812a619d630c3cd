#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace XelEngine::Component {

class LerpTransrate;

struct LerpRequest {
    using Completion = std::function<void(LerpTransrate* component, std::uint32_t id, LerpRequest& entry)>;

    std::uint32_t id = 0;
    float remainingTime = 0.0f;
    Xellib::Vector4 targetPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 targetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 targetScale{1.0f, 1.0f, 1.0f, 1.0f};
    // An empty curve name leaves that channel at its start value.
    std::string positionCurve;
    std::string rotationCurve;
    std::string scaleCurve;
    std::uint8_t path = 0; // part of a smooth path through the targets
    float duration = 0.0f; // in time-step units
    Completion completion;
};

struct LerpState {
    std::deque<LerpRequest> queue; // front = running
    LerpRequest* current = nullptr;
    Xellib::Vector4 startPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 startScale{1.0f, 1.0f, 1.0f, 1.0f};
    Xellib::Vector4 lastPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 lastRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 lastScale{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t ownerSerial = -1;
    std::int32_t pathIndex = -1;
};

// Moves, turns and scales its parent along easing curves, one queued request after another, adding
// each update only the change of the interpolated values so that other motion still combines.
// Threads: Update thread; the curve set it edits is not guarded.
class LerpTransrate : public ComponentBase {
public:
    LerpTransrate();
    ~LerpTransrate() override;

    void update(float step) override;
    void onAttach() override;
    void registerClassNames() override;
    const char* getClassName() const override;

    // Queues target position, rotation, scale, curve names, path flag and duration; returns its id.
    std::uint32_t addRequest(const LerpRequest& request);
    // The queued entry of an id (to set its completion), or null.
    LerpRequest* findRequest(std::uint32_t id);
    std::string pathCurveName() const;
    void endPath();

    const LerpState& state() const { return *_state; }
    ComponentBase* getTarget() const { return _target; }

private:
    struct Values {
        Xellib::Vector4 position;
        Xellib::Vector4 rotation;
        Xellib::Vector4 scale;
    };
    Values evaluateRequest(const LerpRequest& entry);
    Values startRequest(const LerpRequest& entry);
    void advance(float step);

    std::unique_ptr<LerpState> _state;
    ComponentBase* _target = nullptr;
};

} // namespace XelEngine::Component
