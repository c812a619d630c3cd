#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Character/OrderMoveRecord.h"
#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>

// The argument of "StartTeleport".
struct TeleportRequest {
    Xellib::Vector4 basePosition{0.0f, 0.0f, 0.0f, 1.0f};
    float baseYaw = 0.0f;
    Xellib::Vector4 target{0.0f, 0.0f, 0.0f, 1.0f};
    float focusYawOffset = 0.0f;
    std::uint8_t focus = 0;
    std::uint8_t landing = 0;
};

// target := base position + offset turned about y by the base yaw.
void RotateOffsetByYaw(TeleportRequest& request, const Xellib::Vector4& offset);

// The movement of a walking character: turns its move orders into the engine movement's target
// velocity by its state (walk, run, dash, brake, lock-on, air), turns it, and reports landing and
// leaving the ground and its stick speed on the pawn's hub. Its state changes through the hub's
// events. Threads: update and handlers on the update thread; the ground test runs on the move worker
// and only records, the post-move step sends the ground events on the update thread.
class CCharacterMovementComponent : public CComponentExtension<XelEngine::Component::RotateMovement> {
public:
    static constexpr const char* kClassName = "CCharacterMovementComponent";

    // The ten rates of the character settings' movement block, in their order.
    struct Rates {
        float walk = 0.07f;
        float run = 0.1f;
        float dash = 0.14f;
        float lockon = 0.05f;
        float air = 0.1f;
        float reserved = 0.3f;
        float groundAcceleration = 0.15f;
        float airAcceleration = 0.05f;
        float brakeAcceleration = 0.03f;
        float brakeTime = 0.5f;
    };

    CCharacterMovementComponent();
    ~CCharacterMovementComponent() override;

    void update(float step) override;
    void applyMove() override;
    void registerClassNames() override;
    const char* getClassName() const override;

    // Stores the hub and binds the handlers; a second call is ignored. Before the first move phase.
    void Setup(CEvent* hub);
    void ApplyMoveOrder();
    void UpdateMoveSpeed();
    void UpdateAcceleration();
    void UpdateGravity();
    void UpdateRotateLocks();
    void AimAtMoveDirection();
    void TurnTowardAimPoint(float t);
    void ResetMove();
    void SendPawnSpeed();
    // Adds one more once-a-second watch for a fall out of the stage.
    void StartFallDeadWatch();
    // One tick of a watch: "Dead" when airborne, not exempt and below the stage (or lost).
    void CheckFallDead();
    // Sends what the last ground test recorded; the manager's post-move step calls it.
    void ReportGroundChange();

    // What a frame's order and move read come first, together, ahead of the rates' walk speeds.
    std::uint8_t settingsEnable = 0;
    OrderMoveRecord order;
    float airTime = 0.0f;
    float moveSpeed = 1.0f;
    float brakeFrames = 0.0f;
    float gravityScale = 1.0f;
    float coolFinishGravity = 1.0f;
    float moveSpeedScale = 1.0f;
    std::uint8_t grounded = 1;
    std::uint8_t dash = 0;
    std::uint8_t lockon = 0;
    std::uint8_t autoLockon = 0;
    std::uint8_t lockonTurn = 0;
    std::uint8_t braking = 0;
    std::uint8_t moving = 0;
    std::uint8_t stickSpeed = 1;
    std::uint8_t focusChanged = 0;
    std::uint8_t physicsHandedOver = 0;
    std::uint8_t airSpeed = 1;
    std::uint8_t gravityEnabled = 1;
    std::uint8_t fallDeadExempt = 0;
    std::uint8_t aiControl = 0;
    std::uint8_t pitchTurnEnabled = 0;
    std::uint8_t yawTurnEnabled = 1;
    Rates rates;
    Xellib::Vector4 lastAimPoint{};
    Xellib::Vector4 aimPoint{};
    Xellib::Vector4 lockonFocus{};
    Xellib::Vector4 lastStandPosition{};

    CEvent* GetHub() const { return _hub; }

private:
    enum class GroundChange : std::uint8_t { kNone, kLanded, kLeft };

    void bindEvents();
    void startBrake();
    void onStartAir();

    CEvent* _hub = nullptr;
    CEventSendCache _addPawnSpeed{CHashWrap("AddPawnSpeed")};
    // Owns the handlers on the hub, so they go with the movement.
    CEventDeleter _events;
    GroundChange _pendingGround = GroundChange::kNone;
    bool _hooked = false;
};

// Moves target to the request's target, kept out of the field, barriers and placed objects.
void TeleportComponent(const TeleportRequest& request, XelEngine::Component::ComponentBase* target);
// The path test from start to end: out is pulled in front of what blocks the path, or mirrored
// about start when end lies inside a placed object (angle gets pi). Untouched when nothing is hit.
void ClampTeleportPath(const Xellib::Vector4& start, const Xellib::Vector4& end, Xellib::Vector4& out,
                       float& angle);
