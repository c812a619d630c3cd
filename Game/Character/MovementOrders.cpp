/*
 * Translates movement events into action orders for the character. bindMovementOrders ties each
 * event name to a small handler, which updates a state flag or calls one of the Post methods;
 * these build an order from that state and post it under the immediate or the end selection.
 * Looping actions go under both, and the handle of their end order is kept so that it can be
 * withdrawn when the state changes. Orders name further events, such as OnJump or OnDash, that
 * come back to handlers bound here and close the circle. The idle timer and the parkour probe are
 * components made and deleted along the way.
 */
#include "Common/TimerEventComponent.h"
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/OrderMoveRecord.h"
#include "Game/Character/ParkourActionComponent.h"
#include "Xellib/Source/System/EventHandle.h"

namespace {

const CHashWrap kSelectImmediate("SelectImmediateAction");
const CHashWrap kSelectEnd("SelectEndAction");

// These values also index the rows and columns of the transition table in PostMoveTransition, so
// they must stay 0 to 2.
constexpr std::int32_t kStill = 0;
constexpr std::int32_t kWalk = 1;
constexpr std::int32_t kRun = 2;

CActionOrder moveOrder(const char* action, std::int32_t priority, std::int32_t running) {
    CActionOrder order;
    order.SetAction(0, CStringHash(action));
    order.priority = priority;
    order.runningPriority = running;
    return order;
}

// Slot 0 by move direction: 1 forward, 2 back, 3 left, 4 right.
const char* byDirection(std::int32_t direction, const char* forward, const char* back, const char* left,
                        const char* right) {
    // Any other direction, 0 included, counts as forward, so the result is never null.
    switch (direction) {
    case 2:
        return back;
    case 3:
        return left;
    case 4:
        return right;
    default:
        return forward;
    }
}

struct IdleExpiry {
    CActionManagerComponent* owner;
    void operator()() const { owner->OnIdleTimer(); }
};

constexpr float kIdleSeconds = 5.0f;

} // namespace

void CActionManagerComponent::bindMovementOrders() {
    // Wraps a handler so that it gets the component and the event's data and always returns false
    // to the event system.
    const auto on = [this](const char* name, auto function) {
        Bind(name, [this, function](void* data) {
            function(*this, data);
            return false;
        });
    };
    on("StartGround", [](CActionManagerComponent& self, void*) {
        // The allowances count only off the ground or during a jump. Clearing them here keeps a
        // second StartJump, sent after OnJump but before StartAir, from passing as an air jump.
        self._airJumpAvailable = false;
        self._airStepAvailable = false;
        self._airReloadAvailable = false;
        // The refresh reads _grounded, which neither this handler nor StartAir's sets, so it must
        // already hold the new state when the event arrives.
        self.RefreshLoopOrder(3);
        if (self._parkour != nullptr) {
            self._parkour->grounded = true;
            self._parkour->armed = true;
        }
    });
    on("StartAir", [](CActionManagerComponent& self, void*) {
        self._airJumpAvailable = true;
        self._airStepAvailable = true;
        self._airReloadAvailable = true;
        // A ground combo in progress keeps its hold against air orders.
        if (self._currentOrder.priority == 7) {
            self._currentOrder.priority = 20;
        }
        self.RefreshLoopOrder(3);
        if (self._parkour != nullptr) {
            self._parkour->grounded = false;
        }
    });
    for (const auto& [name, value] : {std::pair{"StartLockon", true}, std::pair{"EndLockon", false}}) {
        on(name, [value](CActionManagerComponent& self, void*) {
            self._lockon = value;
            self.RefreshLoopOrder(3);
        });
    }
    on("StartCombo", [](CActionManagerComponent& self, void*) { self._inCombo = true; });
    on("EndCombo", [](CActionManagerComponent& self, void*) { self._inCombo = false; });
    on("OnJump", [](CActionManagerComponent& self, void*) { self._jumpActive = true; });
    on("OffJump", [](CActionManagerComponent& self, void*) { self._jumpActive = false; });
    on("StartStep", [](CActionManagerComponent& self, void*) { self.PostStep(); });
    on("OnStep", [](CActionManagerComponent& self, void*) { self._stepActive = true; });
    on("OffStep", [](CActionManagerComponent& self, void*) { self._stepActive = false; });
    on("StartDash", [](CActionManagerComponent& self, void*) { self.PostDash(); });
    on("EndDash", [](CActionManagerComponent& self, void*) { self.PostDashEnd(); });
    // Either event gives a fresh probe. The end of a dash does not remove it; DisableParkour does.
    for (const char* name : {"EnableParkour", "OnDash"}) {
        on(name, [](CActionManagerComponent& self, void*) { self.CreateParkourProbe(); });
    }
    on("DisableParkour", [](CActionManagerComponent& self, void*) { self.DestroyParkourProbe(); });
    // A second handler for OnJump and StartCombo, beside the flag ones above. It also puts the
    // ordinary landing back after a parkour jump chose another.
    for (const char* name : {"OnJump", "OnAir", "OnAirJump", "StartCombo"}) {
        on(name, [](CActionManagerComponent& self, void*) { self._landingAction = CStringHash("Jamp_out"); });
    }
    const std::pair<const char*, const char*> parkourLandings[] = {
        {"OnSmParkJamp01", "SmParkJamp01_out"},   {"OnSmParkJamp02", "SmParkJamp02_out"},
        {"OnMidParkJamp01", "MidParkJamp01_out"}, {"OnMidParkJamp02", "MidParkJamp02_out"},
        {"OnBigParkJamp", "BigParkJamp_out"},     {"OnDiveParkJamp", "DiveParkJamp_out"},
        {"OnTopParkJamp", "TopParkJamp_out"}};
    for (const auto& [name, landing] : parkourLandings) {
        // Only the pointer is captured; it stays good after the local table is gone because it
        // points at a string literal.
        on(name, [action = landing](CActionManagerComponent& self, void*) {
            self._landingAction = CStringHash(action);
            self.send("EndDashBrake");
        });
    }
    on("OrderMove", [](CActionManagerComponent& self, void* data) {
        const auto& record = *static_cast<const OrderMoveRecord*>(data);
        self.ClassifyMove(record.directionClass, record.length);
    });
    on("StartNeutral", [](CActionManagerComponent& self, void*) { self.PostNeutral(0); });
    on("StartJump", [](CActionManagerComponent& self, void*) { self.PostJump(); });
    on("StartLanding", [](CActionManagerComponent& self, void*) { self.PostLanding(); });
    on("SafeLanding", [](CActionManagerComponent& self, void*) {
        // Unlike StartLanding, this asks for a landing only when the character is already on the
        // ground.
        if (self._grounded) {
            self.PostLanding();
        }
    });
    on("StartMainWeapon", [](CActionManagerComponent& self, void*) { self.SwitchWeapon(true); });
    on("StartSubWeapon", [](CActionManagerComponent& self, void*) { self.SwitchWeapon(false); });
    on("StartReload", [](CActionManagerComponent& self, void*) { self.PostReload(); });
    on("OnReload", [](CActionManagerComponent& self, void*) {
        // 10 is the running priority PostReload gives a quick reload, so a quick reload does not
        // send StopCool and an ordinary one does.
        if (self._currentOrder.runningPriority != 10) {
            self.send("StopCool");
        }
    });
    on("SetEnableMoveAnim", [](CActionManagerComponent& self, void* data) {
        self._moveAnimEnabled = *static_cast<const bool*>(data);
    });
    on("EnableAutoLanding", [](CActionManagerComponent& self, void*) { self._autoLanding = true; });
    on("DisableAutoLanding", [](CActionManagerComponent& self, void*) { self._autoLanding = false; });
    on("StartIdling", [](CActionManagerComponent& self, void*) { self.SetIdling(true); });
    on("EndIdling", [](CActionManagerComponent& self, void*) { self.SetIdling(false); });
    // Posts a kept neutral order at priority 0 and does not hold on to its handle, so the
    // refreshes of the loop and dash orders leave it in place beneath them.
    on("RegisterNeutralAction", [](CActionManagerComponent& self, void*) {
        CActionOrder order = moveOrder("Neutral", 0, 0);
        order.startEvent = CHashWrap("OnNeutral");
        order.offEvent = CHashWrap("OffNeutral");
        order.keep = true;
        self.PostOrder(kSelectEnd, order);
    });
}

void CActionManagerComponent::ClassifyMove(std::int32_t direction, float stickLength) {
    // With move animation off, neither the class nor the history advances, so both resume from
    // their old values.
    if (!_moveAnimEnabled) {
        return;
    }
    bool changed = false;
    std::int32_t previous = _moveClass;
    if (direction != _moveDirection) {
        _moveDirection = direction;
        changed = true;
    }
    // A stick length of 0.5 walks; exactly 0.9 already runs.
    const std::int32_t moveClass = stickLength < 0.0001f ? kStill : stickLength < 0.9f ? kWalk : kRun;
    // Written on every call, changed or not, so the history spans a number of calls. After the
    // step the index points at the oldest entry.
    _moveClassHistory[_moveClassIndex] = moveClass;
    _moveClassIndex = (_moveClassIndex + 1) % _moveClassHistory.size();
    if (moveClass != _moveClass) {
        _moveClass = moveClass;
        changed = true;
    }
    if (moveClass == kStill) {
        // A short pass through walking while a running stick is released still stops from a run.
        previous = _moveClassHistory[_moveClassIndex];
    }
    // A repeated OrderMove with the same direction and class posts nothing, so a running loop is
    // not ordered again.
    if (changed) {
        RefreshLoopOrder(3);
        PostMoveTransition(previous);
    }
}

// Picks the action that leads from one move class to the next. Locked-on movement has none, as it
// uses the directional walks directly.
void CActionManagerComponent::PostMoveTransition(std::int32_t previousClass) {
    if (_lockon) {
        return;
    }
    // Row is the class left, column the class entered. Run to walk goes straight to Walk_loop.
    // Turning while walking or running keeps the class, lands on the null diagonal and posts
    // nothing.
    static constexpr const char* kTransitions[3][3] = {
        {nullptr, "Walk_in", "Ran_in"}, {"Walk_out", nullptr, "Ran_in"}, {"Ran_out", "Walk_loop", nullptr}};
    if (previousClass < 0 || previousClass > 2) {
        return;
    }
    const char* action = kTransitions[previousClass][_moveClass];
    if (action == nullptr) {
        return;
    }
    CActionOrder order = moveOrder(action, 3, 3);
    order.startEvent = CHashWrap("OnMove");
    order.offEvent = CHashWrap("OffMove");
    PostOrder(kSelectImmediate, order);
}

// Accepts a null handle, and nulls the caller's after removal so it cannot be removed twice. The
// handle must come from an order posted under kSelectEnd.
void CActionManagerComponent::removeEndOrder(CEventHandle*& handle) {
    if (handle != nullptr) {
        RemoveHandler(handle, kSelectEnd);
        handle = nullptr;
    }
}

// Posts the order for now and again, kept, for when an action ends. The returned handle belongs to
// the end order; the caller must store it, since nothing else can withdraw that order.
CEventHandle* CActionManagerComponent::postLooping(CActionOrder order) {
    PostOrder(kSelectImmediate, order);
    order.keep = true;
    return PostOrder(kSelectEnd, order);
}

// Rebuilds the looping order from _grounded, _lockon, the move class and the direction. The
// priority passed in matters only to the neutral and the lock-on stand; the walking, running and
// air loops use fixed ones.
void CActionManagerComponent::RefreshLoopOrder(std::int32_t priority) {
    // Withdrawn before the new one is posted; overwriting the handle would leave the old loop in
    // the end selection for good.
    removeEndOrder(_loopOrder);
    CActionOrder order;
    if (_grounded) {
        order = moveOrder("Walk_loop", 3, 3);
        order.startEvent = CHashWrap("OnMove");
        order.offEvent = CHashWrap("OffMove");
        if (_lockon) {
            const bool hasDirection = _moveDirection >= 1 && _moveDirection <= 4;
            if (hasDirection) {
                order.SetAction(
                    0, CStringHash(byDirection(_moveDirection, "Walk_f", "Walk_b", "Walk_l", "Walk_r")));
            } else {
                // The lock-on stand only when the selecter names an action this character has.
                bool hasStand = false;
                const CStringHash stand("AimNeutral_loop");
                // No selection, no alias list or an empty one all leave hasStand false, and Walk_f
                // takes the place. Only the first alias is checked.
                if (const StringListTable* selection = _selecter.GetSelection()) {
                    const auto aliases = selection->find(stand);
                    hasStand = aliases != selection->end() && !aliases->second.empty() &&
                               hasAction(aliases->second.front());
                }
                order.SetAction(0, hasStand ? stand : CStringHash("Walk_f"));
                // The stand keeps OnMove and OffMove from the walk order above; just its
                // priorities change.
                order.priority = priority;
                order.runningPriority = 0;
            }
        } else if (_moveClass == kRun) {
            // Running swaps only the action's name; walking needs no branch, as the order starts
            // out as Walk_loop.
            order.SetAction(0, CStringHash("Ran_loop"));
        } else if (_moveClass == kStill) {
            // Standing still leaves _loopOrder null: the neutral is posted for now only, and the
            // one from RegisterNeutralAction serves the end selection.
            PostNeutral(priority);
            return;
        }
    } else {
        // Priority 13 puts the air loop above the ground loops' 3.
        order = moveOrder("Jamp_loop", 13, 13);
        order.startEvent = CHashWrap("OnAir");
    }
    _loopOrder = postLooping(order);
}

void CActionManagerComponent::PostNeutral(std::int32_t priority) {
    // The priority given applies to the posting alone: once running, the neutral stands at 0.
    CActionOrder order = moveOrder("Neutral", priority, 0);
    order.startEvent = CHashWrap("OnNeutral");
    order.offEvent = CHashWrap("OffNeutral");
    PostOrder(kSelectImmediate, order);
}

void CActionManagerComponent::PostStep() {
    // Ground steps are unlimited. In the air one step uses up the allowance, which StartAir or an
    // air jump gives back.
    if (!_grounded) {
        if (!_airStepAvailable) {
            return;
        }
        _airStepAvailable = false;
    }
    CActionOrder order = moveOrder(byDirection(_moveDirection, "Step_f", "Step_b", "Step_l", "Step_r"),
                                   _priorities[kStep], _priorities[kStepRun]);
    order.startEvent = CHashWrap("OnStep");
    order.preSwitchEvent = CHashWrap("OffStep");
    PostOrder(kSelectImmediate, order);
}

void CActionManagerComponent::PostDash() {
    // Withdraws the end order of a dash still in force, so its handle is not lost; that also posts
    // a Dash_out ahead of the new dash.
    PostDashEnd();
    CActionOrder order = moveOrder("Dash_in", 5, 5);
    order.SetAction(1, CStringHash("Dash_loop"));
    order.startEvent = CHashWrap("OnDash");
    order.offEvent = CHashWrap("OffDash");
    _dashOrder = postLooping(order);
}

void CActionManagerComponent::PostDashEnd() {
    // The handle doubles as the mark of a dash in progress: EndDash without a dash posts nothing.
    if (_dashOrder == nullptr) {
        return;
    }
    removeEndOrder(_dashOrder);
    PostOrder(kSelectImmediate, moveOrder("Dash_out", 5, 5));
}

void CActionManagerComponent::PostJump() {
    CActionOrder order = moveOrder("Jamp_in", 16, 15);
    if (_grounded && !_jumpActive) {
        order.startEvent = CHashWrap("OnJump");
        order.offEvent = CHashWrap("OffJump");
    } else {
        if (!_airJumpAvailable) {
            return;
        }
        // One air jump for each StartAir. It renews the air step, so step, air jump, step is
        // possible in one flight.
        _airJumpAvailable = false;
        _airStepAvailable = true;
        order.priority = 23;
        // An air jump announces itself by another event than OnJump, so _jumpActive is not set by
        // it.
        order.startEvent = CHashWrap("OnAirJump");
    }
    PostOrder(kSelectImmediate, order);
}

void CActionManagerComponent::PostLanding() {
    // Comes before the death case, so with automatic landing off a dead character gets no landing
    // order either.
    if (!_autoLanding) {
        return;
    }
    if (_dead && _deathOnLanding) {
        PostOrder(kSelectImmediate, moveOrder("Death_in_00", 31, 31));
        return;
    }
    CActionOrder order;
    // Whatever the last jump, air, combo or parkour event chose; it is not reset here.
    order.SetAction(0, _landingAction);
    order.priority = 25;
    order.runningPriority = 7;
    PostOrder(kSelectImmediate, order);
}

void CActionManagerComponent::PostReload() {
    if (!_grounded) {
        // One reload for each StartAir; an air jump does not renew it as it does the step.
        if (!_airReloadAvailable) {
            return;
        }
        _airReloadAvailable = false;
    }
    const bool canReload =
        _mainWeaponSelected ? _setting.mainWeaponCanReload != 0 : _setting.subWeaponCanReload != 0;
    if (!canReload) {
        return;
    }
    // A reload asked for in a combo or a step is quick, unless the current order already runs at
    // 10: a second one during a quick reload is an ordinary one.
    const bool quick = _currentOrder.runningPriority != 10 && (_inCombo || _stepActive);
    CActionOrder order =
        moveOrder(quick ? "QuickReload" : "Reload", _priorities[kStep], quick ? 10 : _priorities[kStepRun]);
    order.startEvent = CHashWrap("OnReload");
    order.offEvent = CHashWrap("OffReload");
    PostOrder(kSelectImmediate, order);
}

void CActionManagerComponent::SwitchWeapon(bool main) {
    _mainWeaponSelected = main;
    // Passing 0 instead of 3 keeps a neutral or lock-on stand below the Hold order's 2.
    RefreshLoopOrder(0);
    CActionOrder order = moveOrder("Hold", 2, 1);
    PostOrder(kSelectImmediate, order);
    // Raised for the end selection, so that Hold stands above a ground loop's 3 there.
    order.priority = 4;
    PostOrder(kSelectEnd, order);
}

void CActionManagerComponent::destroyIdleTimer() {
    if (_idleTimer == nullptr) {
        return;
    }
    _idleTimer->setActive(false);
    XelEngine::getComponentManager()->deleteComponent(_idleTimer);
    _idleTimer = nullptr;
}

void CActionManagerComponent::SetIdling(bool on) {
    // Clearing first makes a repeated StartIdling harmless: handlers and timers do not pile up.
    destroyIdleTimer();
    _idleEvent.RemoveAllHandlers();
    if (!on) {
        return;
    }
    AddChild(&_idleEvent);
    // The countdown starts at the next OnNeutral, not when idling is switched on, and each further
    // OnNeutral starts the five seconds afresh.
    _idleEvent.Bind("OnNeutral", [this](void*) {
        destroyIdleTimer();
        auto* timer = XelEngine::createComponent<CTimerEventComponent<IdleExpiry>>(true, IdleExpiry{this});
        timer->interval = kIdleSeconds;
        attachChild(timer);
        _idleTimer = timer;
        return false;
    });
    _idleEvent.Bind("OffNeutral", [this](void*) {
        destroyIdleTimer();
        return false;
    });
}

void CActionManagerComponent::OnIdleTimer() {
    if (_idleTimer == nullptr) {
        return;
    }
    // The one-shot timer deletes itself once it has fired.
    _idleTimer = nullptr;
    // Posted at priority 0 and without a start event, so it does not send OnNeutral and start
    // another countdown itself.
    CActionOrder order = moveOrder("LeaveNeutral_in", 0, 0);
    order.SetAction(1, CStringHash("LeaveNeutral_loop"));
    PostOrder(kSelectImmediate, order);
}

void CActionManagerComponent::CreateParkourProbe() {
    DestroyParkourProbe();
    auto* probe = XelEngine::createComponent<CParkourActionComponent>(true, this, getParent());
    attachChild(probe);
    probe->probeOffset = Xellib::Vector4{0.0f, 0.5f, 0.0f, 0.0f};
    // A probe made in mid-flight needs the present state, since StartGround and StartAir report
    // only later changes.
    probe->grounded = _grounded;
    _parkour = probe;
}

void CActionManagerComponent::DestroyParkourProbe() {
    if (_parkour == nullptr) {
        return;
    }
    _parkour->setActive(false);
    XelEngine::getComponentManager()->deleteComponent(_parkour);
    // StartGround and StartAir test this pointer before writing to the probe, so it must not
    // outlive the component.
    _parkour = nullptr;
}
