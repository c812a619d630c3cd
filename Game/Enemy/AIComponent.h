#pragma once
// The enemy AI: a virtual pad that drives its character the way the player's pad does. Each runnable
// frame it refreshes its target, keeps or changes its behaviour record, runs the record's action, then
// turns and walks; the walk is the left stick. Buttons stay released: attacks, jumps and the rest go
// out as named events on the pawn's hub.
//
// The character makes it on "AddAIControl" through CreateAIComponent (installed as its AI maker at
// start-up), attaches it, writes the external enable with SetActiveAllowed and reads getLeftStick
// each frame. Threads: Update thread.

#include "Game/Character/EventComponent.h"
#include "Game/Enemy/AIBehaviourData.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/PawnSelecter.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CAIComponent;
class CCharacterComponent;
class TPawn;

using AIActionParameters = std::array<std::int32_t, 5>;
// A condition: the AI asking, the key of the record under test and the reference's two arguments.
using AIConditionFunction = bool (*)(CAIComponent& ai, std::int32_t key, std::int32_t a, std::int32_t b);
// An action: the AI running it, the action's id and its five parameters.
using AIActionFunction = void (*)(CAIComponent& ai, std::int32_t id, const AIActionParameters& parameters);
// Fixed tables shared by every AI, indexed by condition id + 1 (ids -1 to 50) and by action id (0 to 88).
using AIConditionTable = std::array<AIConditionFunction, 52>;
using AIActionTable = std::array<AIActionFunction, 89>;

struct AIBehaviourPlan;
using AIBehaviourPlans = std::vector<AIBehaviourPlan>;

// A behaviour record with its action and conditions taken from the tables once, when the data loads,
// so a frame runs them without decoding the record or looking an id up.
struct AIBehaviourPlan {
    struct Condition {
        AIConditionFunction test = nullptr;
        std::int32_t a = 0;
        std::int32_t b = 0;
    };
    struct Transition {
        std::array<Condition, AIBehaviourRecord::kTransitionConditions> conditions{};
        std::int32_t next = -1;
    };

    const std::uint8_t* address = nullptr; // the record in its pack
    std::int32_t key = 0;
    std::int32_t id = 0;
    std::int32_t actionId = 0;
    bool interrupts = false;
    AIActionFunction action = nullptr;
    AIActionParameters parameters{};
    std::array<Condition, AIBehaviourRecord::kStartConditions> start{};
    std::array<Transition, AIBehaviourRecord::kTransitions> transitions{};
};

// The appear requests of a summon record: around base (raised by 0.1 m) at random within the spread
// for several, at the offset for one; facing the point when given, else along ownYaw. Any thread.
std::vector<AppearEntry> SummonAppearances(const AISummonRecord& record, const AIActionParameters& parameters,
                                           const Xellib::Vector4& base, const Xellib::Vector4* facing,
                                           float ownYaw);

class CAIComponent : public CEventComponent<XelEngine::Component::InputPadBase> {
public:
    static constexpr float kCounterCap = 108000.0f;
    static constexpr std::int32_t kCountCap = 2147483637;
    static constexpr float kStickScale = 0.90999997f;
    static constexpr std::int32_t kFirstCondition = AIBehaviourData::kFirstConditionId;
    static constexpr std::int32_t kFirstListedAction = 12;
    static constexpr std::int32_t kLastListedAction = 71;

    enum MoveMode : std::int32_t { kMovePoint = 0, kMoveDirection = 1, kMovePath = 2 };

    CAIComponent(CCharacterComponent* character, TPawn* pawn);
    ~CAIComponent() override;

    // The gated activation; an AI that ends inactive lets go of the stick.
    void setActive(bool active) override;
    void onInitialize() override;
    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "CAIComponent"; }
    // (sin(move yaw), cos(move yaw)) times the move magnitude.
    Stick getLeftStick() const override;

    // The gate: active, running, awake and the global AI switch; also ends the appear wait.
    bool IsRunnable();
    // Table look-ups; an id the table lacks throws "invalid unordered_map<K, T> key".
    bool TestCondition(std::int32_t id, std::int32_t key, std::int32_t a, std::int32_t b);
    void RunAction(std::int32_t id, const AIActionParameters& parameters);
    static const AIConditionTable& Conditions();
    static const AIActionTable& Actions();
    // The records of behaviour data with their functions from the tables; the data must be checked.
    static std::vector<AIBehaviourPlan> PlanBehaviours(const AIBehaviourData& data);
    // The same, shared by every AI that loaded the same pack: the plans of a kind of enemy are read by
    // all of them each frame. Null for data without records. Update thread.
    static std::shared_ptr<const AIBehaviourPlans> SharedPlans(const AIBehaviourData& data);
    std::int32_t GetBehaviourStartCount(std::int32_t key) const;

    // Handlers with behaviour of their own.
    void LoadBehaviourData(const char* name);
    void OnHitDamage(float meleeValue);
    void OnUpdateAction(const char* name);
    void ChangeGroup(std::uint8_t battle, std::uint8_t skip);
    void Reset();
    void StartAppear(std::int32_t index);
    void Wake();

    // Movement and targeting.
    void StepTurn(float step);
    void StepMove();
    void MoveTo(const Xellib::Vector4& point, float speed, bool snap);
    void MoveNearTarget(const Xellib::Vector4& offset, float speed);
    void MoveAroundTarget(std::int32_t kind, float speed);
    void TurnToTarget(float degreesPerFrame);
    void Jump();
    void TargetPlayer();
    void SelectTarget();
    void DropTarget();
    void RefreshTarget(bool validate);
    void CountCrowdDirections();

    TPawn* GetPawn() const { return _pawn; }
    TPawn* GetTarget() const { return _target; }
    // The current record, null when none.
    const std::uint8_t* GetCurrentBehaviour() const {
        return _current != nullptr ? _current->address : nullptr;
    }
    const AIBehaviourData& GetBehaviourData() const { return _data; }
    const std::deque<const AIBehaviourPlan*>& GetInterruptQueue() const { return _interrupts; }
    const std::vector<std::int32_t>& GetNavPath() const { return _navPath; }

    // Behaviour state.
    float timeInBehaviour = 0.0f;
    float behaviourTimer = 0.0f;
    std::int32_t actionPhase = 0;
    std::uint8_t enteredByTransition = 0;

    // Movement state.
    Xellib::Vector4 destination{0.0f, 0.0f, 0.0f, 0.0f};
    float moveYaw = 0.0f;
    float moveMagnitude = 0.0f;
    float moveSpeed = 1.0f;
    std::int32_t moveMode = kMovePoint;
    std::uint8_t moving = 0;
    std::uint8_t suspended = 0;
    std::uint8_t snapOnArrival = 0;
    std::uint8_t historyInUse = 0;
    std::uint8_t jumpRequest = 0;
    float jumpForwardSpeed = -1.0f;
    float actionValue = 0.0f;

    // Turning state.
    std::uint8_t turning = 0;
    float targetYaw = 0.0f;
    float turnSpeed = 1.0f;

    // Counters and switches.
    float age = 0.0f;
    float timeSinceHit = 0.0f;
    float groupTimer = 0.0f;
    std::int32_t hitCount = 0;
    std::int32_t damageTotal = 0;
    std::int32_t phaseMarker = 0;
    std::int32_t group = 1;
    std::int32_t tensionState = 0;
    std::int32_t airState = 0;
    std::int32_t characterId = 0;
    std::uint8_t breakFlags = 0;
    std::uint8_t comboTiming = 1;
    std::uint8_t running = 1;
    std::uint8_t awake = 0;
    std::uint8_t waitingForAppear = 0;
    std::uint8_t skipGroupSwitch = 0;
    std::uint8_t moveEnable = 0;
    std::uint8_t turnEnable = 0;
    std::uint8_t priorityHeld = 0;
    std::uint8_t coolFinish = 0;
    std::uint8_t ecstasy = 0;
    std::uint8_t lockOn = 0;
    std::uint8_t playerFriend = 0;
    std::array<std::int32_t, 4> crowdWeights{};
    std::int32_t spreadFlag = 0;
    float lastStep = 1.0f;

private:
    // Data replaced while one of its records still ran or waited, kept until none does.
    struct HeldBehaviours {
        Xellib::Resource::Handle pack;
        std::shared_ptr<const AIBehaviourPlans> plans;
    };

    void bindEvents();
    static AIConditionTable MakeConditions();
    static AIActionTable MakeActions();

    bool SelectBehaviour();
    void QueueInterrupts();
    void CountBehaviourStart(const AIBehaviourPlan& plan);
    void TickTimers(float step);
    bool StartConditionsHold(const AIBehaviourPlan& plan);
    bool TransitionFires(const AIBehaviourPlan& plan, int transition);
    void FireTransition(const AIBehaviourPlan& plan, int transition);
    bool Skipped(const AIBehaviourPlan& plan) const;
    // True the first time an action runs in its behaviour (action phase 0, which it then leaves).
    bool FirstRun();
    const AIBehaviourPlans& Plans() const;

    void StartListedAction(std::int32_t id, const AIActionParameters& parameters);
    void JumpToEventPoint(const AIActionParameters& parameters);
    void CircleTarget(std::int32_t kind, const AIActionParameters& parameters);
    void JoinGroup(std::int32_t wanted);
    void Wander(const AIActionParameters& parameters);
    void StartRandomWalk(float shortest, float longest, float speed);
    float PickEscapeYaw();
    void Summon(const AIActionParameters& parameters);

    void PlanNavPath(const Xellib::Vector4& point);
    void FollowNavPath();
    void ReleasePriority();

    bool IsMotionEnding();
    bool HeightEqual();
    bool NeutralOrEnding();
    std::int32_t EnemiesInRange(std::int32_t centimetres, bool ownPawn);
    bool IsOnScreen();
    bool IsPlayerNear(std::int32_t centimetres);
    const char* CurrentActionName();
    std::int32_t AskPawnInt(const char* event);
    // The own pawn's position and yaw; while an update holds them, each is read from the pawn once.
    Xellib::Vector4 OwnPosition();
    float OwnYaw();
    // Moves or turns the own pawn; the held position and yaw are read again afterwards.
    void PlaceOwn(const Xellib::Vector4& position);
    void TurnOwn(float yaw);
    void ForgetPlacement();

    // What every frame reads first, together; the rest after.
    TPawn* _pawn;
    TPawn* _target = nullptr;
    const AIBehaviourPlan* _current = nullptr;
    std::shared_ptr<const AIBehaviourPlans> _plans; // of _data, in data order; null without records
    // The own placement as an update last read it. An update holds it where it only asks (target,
    // conditions, the walk's steps); an action, a fired transition or a move or turn of its own drops it.
    struct Placement {
        Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
        float yaw = 0.0f;
        bool positionKnown = false;
        bool yawKnown = false;
        bool held = false;
    } _placement;
    // The enables an update sends its pawn every frame.
    CEventSendCache _setMoveRotateEnable{CHashWrap("SetMoveRotateEnable")};
    CEventSendCache _setEnableMoveAnim{CHashWrap("SetEnableMoveAnim")};
    std::deque<const AIBehaviourPlan*> _interrupts;
    std::vector<HeldBehaviours> _heldBehaviours;
    CCharacterComponent* _character;
    CEnemyPawnSelecter _selecter;
    FocusPointResult* _targetResult;
    std::unordered_map<std::int32_t, std::int32_t> _startCounts;
    // The last positions of a walk to a point, oldest first: a ring, as the walk adds one a frame.
    class PositionHistory {
    public:
        std::size_t size() const { return _count; }
        const Xellib::Vector4& front() const { return _ring[_first]; }
        // A full ring drops its oldest.
        void push_back(const Xellib::Vector4& position) {
            if (_count == _ring.size()) {
                pop_front();
            }
            _ring[(_first + _count) % _ring.size()] = position;
            ++_count;
        }
        void pop_front() {
            _first = (_first + 1) % _ring.size();
            --_count;
        }
        void clear() { _first = _count = 0; }

    private:
        std::array<Xellib::Vector4, 11> _ring{};
        std::size_t _first = 0;
        std::size_t _count = 0;
    };
    PositionHistory _history;
    std::vector<std::int32_t> _navPath;
    std::size_t _navIndex = 0;
    AIBehaviourData _data;
    std::string _actionName;

public:
    // Target facts, last: the frames of an AI without a target leave them alone.
    Xellib::Vector4 targetPosition{0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Vector4 targetStandPosition{0.0f, 0.0f, 0.0f, 0.0f};
    float targetYawFact = 0.0f;
    std::uint8_t targetAttacking = 0;
    std::uint8_t targetBlown = 0;
    std::uint8_t targetDown = 0;
    float targetMotionFrame = 0.0f;
};

// The character's AI maker: a woken CAIComponent driving the pawn, null without a pawn. Update thread.
CComponentExtension<XelEngine::Component::InputPadBase>* CreateAIComponent(CCharacterComponent* character,
                                                                           TPawn* pawn);
