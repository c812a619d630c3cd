#include "Game/Enemy/AIComponent.h"

#include "Common/NameHashConstants.h"
#include "Common/TimerEventComponent.h"
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Enemy/AiModeSlots.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/MoveOrder.h"
#include "Game/Stage/StageServices.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/Assert.h"
#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/RandomFloat.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

float capped(float value, float step) {
    return std::min(value + step, CAIComponent::kCounterCap);
}

std::int32_t cappedSum(std::int32_t value, std::int64_t add) {
    const std::int64_t sum = std::int64_t{value} + add;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), CAIComponent::kCountCap));
}

struct SharedPlanCache {
    std::map<const std::uint8_t*, std::weak_ptr<const AIBehaviourPlans>> plans;
};

std::map<const std::uint8_t*, std::weak_ptr<const AIBehaviourPlans>>& sharedPlanCache() {
    return Xellib::Singleton<SharedPlanCache>::instance().plans;
}

bool contains(const char* text, const char* part) {
    return text != nullptr && std::strstr(text, part) != nullptr;
}

} // namespace

CAIComponent::CAIComponent(CCharacterComponent* character, TPawn* pawn)
    : CEventComponent(pawn, CStringHash("CAIComponent")), _pawn(pawn), _character(character) {
    _selecter.ownPawn = pawn;
    _targetResult = &_selecter.best;
    bindEvents();
}

// The handlers go with the event object; the group counters stay as they are.
CAIComponent::~CAIComponent() = default;

void CAIComponent::registerClassNames() {
    InputPadBase::registerClassNames();
    registerClassName("CAIComponent");
}

void CAIComponent::setActive(bool active) {
    CEventComponent::setActive(active);
    if (!isActive()) {
        StepMove();
    }
}

void CAIComponent::onInitialize() {
    Wake();
}

XelEngine::Component::InputPadBase::Stick CAIComponent::getLeftStick() const {
    return Stick{std::sin(moveYaw) * moveMagnitude, std::cos(moveYaw) * moveMagnitude};
}

void CAIComponent::bindEvents() {
    // Every handler stays bound; each returns false.
    const auto on = [this](const char* name, auto body) {
        Bind(CHashWrap(name), [this, body](void* data) {
            body(data);
            return false;
        });
    };
    const auto set = [&on](const char* name, auto field, auto value) {
        on(name, [field, value](void*) { *field = value; });
    };
    set("StartHigh", &tensionState, 0);
    set("StartBerserk", &tensionState, 1);
    set("StartOverBerserk", &tensionState, 2);
    const auto breakBit = [&on, this](const char* name, std::uint8_t bit) {
        on(name, [this, bit](void*) { breakFlags |= bit; });
    };
    breakBit("BreakNeck", 0x1);
    breakBit("BreakRArm", 0x4);
    breakBit("BreakLArm", 0x2);
    breakBit("BreakWidth", 0x8);
    breakBit("BreakHeight", 0x10);
    set("StartGround", &airState, 0);
    set("StartAir", &airState, 1);
    set("EnableComboTiming", &comboTiming, std::uint8_t{1});
    set("DisableComboTiming", &comboTiming, std::uint8_t{0});
    on("HitDamage", [this](void* data) {
        OnHitDamage(static_cast<const AttackInfo*>(data)->MeleeDamage("melee", 0.0f, 1.0f));
    });
    on("CallAIAction", [this](void* data) {
        // The id comes from the stage's scripts: one the table lacks is refused, not thrown at the sender.
        const std::int32_t id = *static_cast<const std::int32_t*>(data);
        try {
            RunAction(id, {});
        } catch (const std::out_of_range&) {
            ErrorPrintf("CallAIAction %d refused: no such action\n", id);
        }
    });
    on("SetAIScript", [this](void* data) {
        const auto* name = static_cast<const tsd::string*>(data);
        LoadBehaviourData(name != nullptr ? name->c_str() : "");
    });
    on("SetCharacterID", [this](void* data) { characterId = *static_cast<const std::int32_t*>(data); });
    on("CheckCharacterID", [this](void* data) {
        struct Query {
            std::uint8_t* result;
            const std::int32_t* id;
        };
        const auto* query = static_cast<const Query*>(data);
        *query->result = *query->id == characterId ? 1 : 0;
    });
    on("EnableAiMove", [this](void* data) {
        const auto* enables = static_cast<const std::uint8_t*>(data);
        turnEnable = enables[0];
        moveEnable = enables[1];
    });
    on("DisableAiMove", [this](void*) {
        turnEnable = 0;
        moveEnable = 0;
    });
    on("GetPersonalArea", [this](void* data) {
        if (!_data.pack().empty()) {
            *static_cast<std::int32_t*>(data) = _data.PersonalAreaBits();
        }
    });
    on("StartAppear", [this](void* data) { StartAppear(*static_cast<const std::int32_t*>(data)); });
    on("UpdateAction", [this](void* data) {
        const auto* block = static_cast<const UpdateActionBlock*>(data);
        const char* name = nullptr;
        if (block != nullptr && block->record != nullptr) {
            name = block->record->actName.c_str();
        }
        OnUpdateAction(name);
    });
    on("IsAttackAI", [this](void* data) {
        if (_current != nullptr) {
            const std::int32_t action = _current->actionId;
            *static_cast<std::uint8_t*>(data) =
                action >= kFirstListedAction && action <= kLastListedAction ? 1 : 0;
        }
    });
    on("ChangeButtleAI", [this](void* data) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        ChangeGroup(bytes[0], bytes[1]);
    });
    on("WakeUpAI", [this](void*) { Wake(); });
    on("Jump", [this](void*) { jumpRequest = 1; });
    on("ResetAI", [this](void*) { Reset(); });
    on("StartTeleport", [this](void*) {
        if (playerFriend != 0 && _target != nullptr) {
            DropTarget();
        }
    });
    set("StartPlayerFriend", &playerFriend, std::uint8_t{1});
    set("EndPlayerFriend", &playerFriend, std::uint8_t{0});
    set("OnEcstasy", &ecstasy, std::uint8_t{1});
    set("OffEcstasy", &ecstasy, std::uint8_t{0});
    set("StartCoolFinishAttack", &coolFinish, std::uint8_t{1});
    set("EndCoolFinishAttack", &coolFinish, std::uint8_t{0});
}

bool CAIComponent::IsRunnable() {
    bool runnable = isActive() && running != 0 && awake != 0 && GetAISwitch();
    if (waitingForAppear != 0) {
        std::uint8_t answer = 0;
        const char* kind = "StartAction";
        ActionKindBlock block{&answer, &kind};
        _pawn->Send(NameHashConstants::IsActionKind, &block);
        if (answer != 0) {
            runnable = false;
        } else {
            waitingForAppear = 0;
        }
    }
    return runnable;
}

void CAIComponent::update(float step) {
    lastStep = step;
    if (!IsRunnable()) {
        return;
    }
    if (getRoot() != this) {
        // Marks a component bound to a joint stale, as every engine component's step does.
        ComponentBase::update(step);
    }
    struct HeldPlacement {
        explicit HeldPlacement(CAIComponent& ai) : ai(ai) { ai._placement.held = true; }
        ~HeldPlacement() {
            ai._placement.held = false;
            ai.ForgetPlacement();
        }
        CAIComponent& ai;
    } const held(*this);
    const std::uint8_t enables[2] = {1, 0};
    _pawn->Send(_setMoveRotateEnable, const_cast<std::uint8_t*>(enables));
    std::uint8_t moveAnim = 1;
    _pawn->Send(_setEnableMoveAnim, &moveAnim);
    suspended = 0;
    RefreshTarget(true);
    if (_current == nullptr && _interrupts.empty()) {
        _heldBehaviours.clear();
    }
    if (_current == nullptr) {
        if (SelectBehaviour()) {
            CountBehaviourStart(*_current);
        }
        timeInBehaviour = 0.0f;
        behaviourTimer = 0.0f;
        actionPhase = 0;
        enteredByTransition = 0;
    } else {
        QueueInterrupts();
    }
    if (_current != nullptr) {
        // Its plan outlives a reload during the action: replaced plans are held while one runs.
        const AIBehaviourPlan& plan = *_current;
        // The action sends what may move the pawn: it reads the placement afresh each time.
        ForgetPlacement();
        _placement.held = false;
        plan.action(*this, plan.actionId, plan.parameters);
        _placement.held = true;
        if (_current != nullptr) {
            const AIBehaviourPlan& now = *_current;
            for (int t = 0; t < AIBehaviourRecord::kTransitions; ++t) {
                if (TransitionFires(now, t)) {
                    FireTransition(now, t);
                    break;
                }
            }
        }
    }
    TickTimers(step);
    StepTurn(step);
    StepMove();
}

bool CAIComponent::Skipped(const AIBehaviourPlan& plan) const {
    return skipGroupSwitch != 0 && (plan.actionId == 81 || plan.actionId == 82);
}

bool CAIComponent::StartConditionsHold(const AIBehaviourPlan& plan) {
    // Every reference is evaluated, so random conditions draw even after one failed.
    bool all = true;
    for (const AIBehaviourPlan::Condition& c : plan.start) {
        all = c.test(*this, plan.key, c.a, c.b) && all;
    }
    return all;
}

bool CAIComponent::TransitionFires(const AIBehaviourPlan& plan, int transition) {
    for (const AIBehaviourPlan::Condition& c : plan.transitions[std::size_t(transition)].conditions) {
        if (!c.test(*this, plan.key, c.a, c.b)) {
            return false;
        }
    }
    return true;
}

void CAIComponent::FireTransition(const AIBehaviourPlan& plan, int transition) {
    const std::int32_t next = plan.transitions[std::size_t(transition)].next;
    ForgetPlacement();
    timeInBehaviour = 0.0f;
    behaviourTimer = 0.0f;
    actionPhase = 0;
    enteredByTransition = 0;
    moving = 0;
    if (lockOn != 0) {
        lockOn = 0;
        _pawn->Send("EndLockon", nullptr);
    }
    turning = 0;
    _pawn->Send("OnAirSpeed", nullptr);
    if (!_interrupts.empty()) {
        _current = _interrupts.front();
        _interrupts.pop_front();
        CountBehaviourStart(*_current);
        return;
    }
    _current = nullptr;
    if (next < 0) {
        return;
    }
    for (const AIBehaviourPlan& candidate : Plans()) {
        if (candidate.id == next && !Skipped(candidate)) {
            _current = &candidate;
            enteredByTransition = 1;
            CountBehaviourStart(candidate);
            return;
        }
    }
}

bool CAIComponent::SelectBehaviour() {
    for (const AIBehaviourPlan& plan : Plans()) {
        if (StartConditionsHold(plan) && !Skipped(plan)) {
            _current = &plan;
            return true;
        }
    }
    return false;
}

void CAIComponent::QueueInterrupts() {
    for (const AIBehaviourPlan& plan : Plans()) {
        if (!plan.interrupts ||
            std::find(_interrupts.begin(), _interrupts.end(), &plan) != _interrupts.end()) {
            continue;
        }
        if (StartConditionsHold(plan)) {
            _interrupts.push_back(&plan);
        }
    }
}

void CAIComponent::CountBehaviourStart(const AIBehaviourPlan& plan) {
    auto [entry, added] = _startCounts.try_emplace(plan.key, 1);
    if (!added) {
        entry->second = std::min(entry->second + 1, kCountCap);
    }
}

std::int32_t CAIComponent::GetBehaviourStartCount(std::int32_t key) const {
    const auto entry = _startCounts.find(key);
    return entry != _startCounts.end() ? entry->second : 0;
}

bool CAIComponent::TestCondition(std::int32_t id, std::int32_t key, std::int32_t a, std::int32_t b) {
    const std::int64_t index = std::int64_t{id} - kFirstCondition;
    if (index < 0 || index >= std::int64_t(Conditions().size())) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return Conditions()[std::size_t(index)](*this, key, a, b);
}

void CAIComponent::RunAction(std::int32_t id, const AIActionParameters& parameters) {
    if (id < 0 || std::size_t(id) >= Actions().size()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    Actions()[std::size_t(id)](*this, id, parameters);
}

const AIBehaviourPlans& CAIComponent::Plans() const {
    static const AIBehaviourPlans kNone;
    return _plans != nullptr ? *_plans : kNone;
}

std::shared_ptr<const AIBehaviourPlans> CAIComponent::SharedPlans(const AIBehaviourData& data) {
    if (data.behaviours().empty()) {
        return nullptr;
    }
    // Keyed by where the records lie: a pack stays loaded while an AI holds plans made of it.
    auto& cache = sharedPlanCache();
    std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<const AIBehaviourPlans>& cached = cache[data.behaviours().front()];
    if (std::shared_ptr<const AIBehaviourPlans> plans = cached.lock()) {
        return plans;
    }
    auto plans = std::make_shared<const AIBehaviourPlans>(PlanBehaviours(data));
    cached = plans;
    return plans;
}

std::vector<AIBehaviourPlan> CAIComponent::PlanBehaviours(const AIBehaviourData& data) {
    const AIConditionTable& conditions = Conditions();
    const auto condition = [&conditions](const AIConditionRef& ref) {
        const std::int64_t index = std::int64_t{ref.id} - kFirstCondition;
        XEL_ASSERT(index >= 0 && index < std::int64_t(conditions.size()),
                   "behaviour data names an unknown condition");
        return AIBehaviourPlan::Condition{conditions[std::size_t(index)], ref.a, ref.b};
    };
    std::vector<AIBehaviourPlan> plans;
    plans.reserve(data.behaviours().size());
    for (const std::uint8_t* address : data.behaviours()) {
        const AIBehaviourRecord record(address);
        AIBehaviourPlan plan;
        plan.address = address;
        plan.key = record.key();
        plan.id = record.id();
        plan.actionId = record.actionId();
        plan.interrupts = record.interrupts();
        XEL_ASSERT(plan.actionId >= 0 && std::size_t(plan.actionId) < Actions().size(),
                   "behaviour data names an unknown action");
        plan.action = Actions()[std::size_t(plan.actionId)];
        for (int k = 0; k < 5; ++k) {
            plan.parameters[std::size_t(k)] = record.parameter(k);
        }
        for (int k = 0; k < AIBehaviourRecord::kStartConditions; ++k) {
            plan.start[std::size_t(k)] = condition(record.startCondition(k));
        }
        for (int t = 0; t < AIBehaviourRecord::kTransitions; ++t) {
            AIBehaviourPlan::Transition& transition = plan.transitions[std::size_t(t)];
            for (int k = 0; k < AIBehaviourRecord::kTransitionConditions; ++k) {
                transition.conditions[std::size_t(k)] = condition(record.transitionCondition(t, k));
            }
            transition.next = record.nextId(t);
        }
        plans.push_back(plan);
    }
    return plans;
}

void CAIComponent::TickTimers(float step) {
    age = capped(age, step);
    timeSinceHit = capped(timeSinceHit, step);
    groupTimer = capped(groupTimer, step);
    if (_current != nullptr) {
        timeInBehaviour = capped(timeInBehaviour, step);
    }
    if (timeSinceHit >= 0.016666668f) {
        hitCount = 0;
    }
}

void CAIComponent::LoadBehaviourData(const char* name) {
    // The running record and the queued ones may come from the data being replaced: keep it.
    if (_current != nullptr || !_interrupts.empty()) {
        _heldBehaviours.push_back(HeldBehaviours{_data.pack(), std::move(_plans)});
    }
    // Plans go with their pack: none outlives it in the shared cache's keeping.
    _plans.reset();
    _data.Load(name);
    _plans = SharedPlans(_data);
}

void CAIComponent::OnHitDamage(float meleeValue) {
    damageTotal = cappedSum(damageTotal, static_cast<std::int64_t>(std::trunc(-meleeValue)));
    hitCount = std::min(hitCount + 1, kCountCap);
    timeSinceHit = 0.0f;
}

void CAIComponent::OnUpdateAction(const char* name) {
    running = 1;
    if (contains(name, "Damage") || contains(name, "StartAction")) {
        running = 0;
    }
}

void CAIComponent::ChangeGroup(std::uint8_t battle, std::uint8_t skip) {
    const std::int32_t wanted = battle != 0 ? 0 : 1;
    if (group == wanted || !SwitchAIMode(group, wanted)) {
        return;
    }
    skipGroupSwitch = skip;
    _current = nullptr;
}

void CAIComponent::Reset() {
    _current = nullptr;
    behaviourTimer = 0.0f;
    actionPhase = 0;
    timeInBehaviour = 0.0f;
    enteredByTransition = 0;
    moving = 0;
    turning = 0;
    moveMagnitude = 0.0f;
    MoveOrder order;
    ResolveStickDirection(order, Xellib::Vector4{}, 0.0f, 0.0f);
    _pawn->Send("OrderMove", &order);
}

void CAIComponent::StartAppear(std::int32_t index) {
    const char* name = index != 0 ? _data.AppearName(index) : nullptr;
    if (name == nullptr) {
        _pawn->Send("StartNeutral", nullptr);
        return;
    }
    XelEngine::Component::MotionParam parameters;
    parameters.currentFrame = XelEngine::Component::kMotionParamUnset;
    parameters.playSpeed = RandomFloat() * 0.4f + 0.8f;
    parameters.startFrame = XelEngine::Component::kMotionParamUnset;
    parameters.endFrame = XelEngine::Component::kMotionParamUnset;
    parameters.loop = 0;
    parameters.fusionFrame = XelEngine::Component::kMotionParamUnset;
    if (_character != nullptr) {
        _character->playAction(name, parameters);
    }
    waitingForAppear = 1;
}

void CAIComponent::Wake() {
    if (awake != 0) {
        return;
    }
    awake = 1;
    auto census = [this]() { CountCrowdDirections(); };
    auto* timer = XelEngine::createComponent<CTimerEventComponent<decltype(census)>>(true, census);
    timer->interval = 1.0f;
    timer->repeat = true;
    attachChild(timer);
}

CComponentExtension<XelEngine::Component::InputPadBase>* CreateAIComponent(CCharacterComponent* character,
                                                                           TPawn* pawn) {
    if (pawn == nullptr) {
        return nullptr;
    }
    return XelEngine::createComponent<CAIComponent>(true, character, pawn);
}
