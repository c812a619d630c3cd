/*
 * Runs a pawn's tension as a task with three states: 0 high, 1 berserk and 2 over berserk. A "Try"
 * or "Keep" event asks the current state for permission and sends the matching start event; its
 * handler posts a switch, and event() then replaces the child task that carries the state. The two
 * gauges and gaugeRate belong to this task and are lent to the states by pointer, while the lock
 * and keep flags are stored here and handed to each new state.
 */
#include "Game/Character/Berserk.h"

#include "Common/WorldFrameStep.h"
#include "Game/Character/Tension.h"
#include "Game/Presentation/TransAmount.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <exception>
#include <string>
#include <tuple>

namespace {

const CHashWrap kEndGoddessRecovery("EndGoddessRevovery");

void setupGauge(CFloatAmount& gauge, CEvent* hub, const char* changedEvent) {
    gauge.owner = hub;
    gauge.SetMax(1.0f);
    gauge.Set(0.0f, true, false);
    // The event name is assigned last, once the starting values are in place.
    gauge.changedEvent = CHashWrap(changedEvent);
}

void logRefused(const char* what, const std::exception& error) {
    Xellib::DebugLog::getInstance().printError(
        tsd::string((std::string(what) + ": " + error.what()).c_str()));
}

// The bands meet at 0.5, which belongs to the low one; an empty gauge lies in neither.
bool inLowBand(float ratio) {
    return ratio > 0.0f && ratio <= 0.5f;
}

bool inHighBand(float ratio) {
    return ratio > 0.5f && ratio <= 1.0f;
}

} // namespace

TBerserk::TBerserk(CEvent* pawnHub, const CStringHash& name, const Setting& setting)
    : TPawnChild(pawnHub, name), setting(setting) {
    bindEvents();
    setupGauge(berserkGauge, pawnHub, "UpdateBerserkRate");
    setupGauge(overBerserkGauge, pawnHub, "UpdateOverBerserkRate");
}

void TBerserk::send(const CHashWrap& name, void* data) {
    if (_pawnHub != nullptr) {
        _pawnHub->Send(name, data);
    }
}

void TBerserk::bindEvents() {
    if (_pawnHub == nullptr) {
        return;
    }
    // Every handler goes with the task: none may outlive the gauges it touches.
    const auto on = [this](const char* name, auto handler) {
        // The wrapper's false keeps the handler bound, so these events work any number of times.
        _event.Bind(CHashWrap(name), [this, handler](void* data) {
            handler(*this, data);
            return false;
        });
    };
    on("StartHigh", [](TBerserk& self, void*) { self.requestSwitch(0); });
    on("StartBerserk", [](TBerserk& self, void*) { self.requestSwitch(1); });
    on("StartOverBerserk", [](TBerserk& self, void*) { self.requestSwitch(2); });
    on("TryHigh", [](TBerserk& self, void*) {
        // Before the first state exists there is nobody to ask, and the request passes.
        if (self.berserkMode == 0 && (self.currentState == nullptr || self.currentState->CanStartHigh())) {
            self.send("StartHigh");
        }
    });
    on("TryBerserk", [](TBerserk& self, void*) { self.tryStart(false, false); });
    on("KeepBerserk", [](TBerserk& self, void*) { self.tryStart(true, false); });
    on("TryOverBerserk", [](TBerserk& self, void*) { self.tryStart(false, true); });
    on("KeepOverBerserk", [](TBerserk& self, void*) { self.tryStart(true, true); });
    on("SetBerserkGaugeRate",
       [](TBerserk& self, void* data) { self.gaugeRate = *static_cast<const float*>(data); });
    // This is a second handler for the same event: the one above switches the state, this one
    // fills the gauge the state will use.
    on("StartBerserk",
       [](TBerserk& self, void*) { self.berserkGauge.Set(self.berserkGauge.max, true, false); });
    on("StartOverBerserk",
       [](TBerserk& self, void*) { self.overBerserkGauge.Set(self.overBerserkGauge.max, true, false); });
    on("StartGoddessRevovery", [](TBerserk& self, void*) { self.startGoddessRecovery(); });
    on("UpdateBerserkRate",
       [](TBerserk& self, void* data) { self.bandEvents(*static_cast<const CFloatAmount*>(data)); });
    _event.Bind(CHashWrap("SendPlayerUI"), [this](void*) {
        if (berserkGauge.owner != nullptr && !berserkGauge.changedEvent.IsNone()) {
            berserkGauge.owner->Send(berserkGauge.changedEvent, &berserkGauge);
        }
        // Returning true takes the handler off, so only the first "SendPlayerUI" sends the gauge
        // on from here.
        return true;
    });
    on("StartPlayerFriend", [](TBerserk& self, void*) {
        self.friendLocked = 1;
        self.recomputeGaugeLocks();
    });
    on("EndPlayerFriend", [](TBerserk& self, void*) {
        self.friendLocked = 0;
        self.recomputeGaugeLocks();
    });
    on("RateSetBerserk", [](TBerserk& self, void* data) {
        self.berserkGauge.Set(self.berserkGauge.max * *static_cast<const float*>(data), false, true);
    });
    // The flag is read when an over berserk state is created, so one already running keeps the
    // setting it started with.
    on("PracticeInvincible", [](TBerserk& self, void*) { self.healthCostEnabled = 0; });
    for (const auto& [name, flag, value] :
         {std::tuple{"LockBerserk", &TBerserk::berserkLocked, 1},
          std::tuple{"UnlockBerserk", &TBerserk::berserkLocked, 0},
          std::tuple{"LockOverBerserk", &TBerserk::overBerserkLocked, 1},
          std::tuple{"UnlockOverBerserk", &TBerserk::overBerserkLocked, 0}}) {
        // Flag and value are captured by copy because the handler outlives this loop and its
        // table.
        on(name, [flag, value](TBerserk& self, void*) {
            self.*flag = static_cast<std::uint8_t>(value);
            self.recomputeGaugeLocks();
        });
    }
    on("LockToTransform", [](TBerserk& self, void*) {
        self.transformLocked = 1;
        self.applyLocksToState();
    });
    on("UnlockToTransform", [](TBerserk& self, void*) {
        self.transformLocked = 0;
        self.applyLocksToState();
    });
    on("SetBerserkModeEventName", [](TBerserk& self, void* data) {
        self.berserkModeEvent = CHashWrap(static_cast<const CHashWrap*>(data)->GetHash());
    });
    on("StartBerserkModeEvent", [](TBerserk& self, void*) {
        // The event goes out before berserkMode is set, since tryStart and "TryHigh" refuse
        // everything while it is non-zero. keep and transformLocked reach a state at the next
        // applyLocksToState.
        self.send(self.berserkModeEvent);
        self.keep = 1;
        self.berserkMode = 1;
        self.transformLocked = 1;
    });
}

void TBerserk::requestSwitch(std::int32_t state) {
    postEvent(state);
    // Tells first() that a state has already been asked for, so that it does not enter the high
    // state on its own.
    switchPending = 1;
}

void TBerserk::applyLocksToState() {
    if (currentState != nullptr) {
        currentState->SetTransformLock(transformLocked != 0);
        currentState->SetKeep(keep != 0);
    }
}

void TBerserk::tryStart(bool keepState, bool over) {
    if (berserkMode != 0) {
        return;
    }
    // The keep flag is stored and passed on before the state is asked, so it changes even when the
    // start is then refused.
    keep = keepState ? 1 : 0;
    applyLocksToState();
    if (currentState == nullptr ||
        (over ? currentState->CanStartOverBerserk() : currentState->CanStartBerserk())) {
        send(over ? "StartOverBerserk" : "StartBerserk");
    }
}

void TBerserk::recomputeGaugeLocks() {
    // The friend lock and the gauge's own lock count separately: after "LockBerserk", a friend
    // phase that starts and ends leaves the berserk gauge locked.
    berserkGauge.locked = friendLocked != 0 || berserkLocked != 0;
    overBerserkGauge.locked = friendLocked != 0 || overBerserkLocked != 0;
}

void TBerserk::bandEvents(const CFloatAmount& gauge) {
    // Needs a maximum other than 0; setupGauge makes it 1.
    const float ratio = gauge.value * (1.0f / gauge.max);
    const float last = lastBerserkRatio;
    // Stored before anything is sent, so that a listener which changes the gauge again is compared
    // with this ratio and not the older one.
    lastBerserkRatio = ratio;
    // Only crossings are announced. A fall from 0.6 to 0.5 sends "StartBerserkLowRate" and then
    // "EndBerserkHighRate"; a further fall to 0.3 sends nothing.
    if (!inLowBand(last) && inLowBand(ratio)) {
        send("StartBerserkLowRate");
    } else if (inLowBand(last) && !inLowBand(ratio)) {
        send("EndBerserkLowRate");
    }
    if (!inHighBand(last) && inHighBand(ratio)) {
        send("StartBerserkHighRate");
    } else if (inHighBand(last) && !inHighBand(ratio)) {
        send("EndBerserkHighRate");
    }
}

void TBerserk::startGoddessRecovery() {
    float speed = 0.0f;
    try {
        // The speed is read before any tween is made, so a missing setting leaves both gauges
        // untouched.
        speed = StartSettingFloat("Root", "GoddessAddBerserk");
    } catch (const std::exception& error) {
        logRefused("goddess recovery refused", error);
        return;
    }
    for (CFloatAmount* gauge : {&berserkGauge, &overBerserkGauge}) {
        auto* tween = new TTransAmount(gauge, speed, 0.0f, true, false);
        tween->timeSource = &GetGameTimerDeltaTime;
        tween->BindStopEvent(_pawnHub, kEndGoddessRecovery);
        // As children of this task the tweens end with it and cannot outlast the gauges they write
        // to.
        appendChild(tween);
    }
}

std::int32_t TBerserk::first() {
    if (switchPending != 0) {
        return Idle;
    }
    // Called directly instead of posted, so the high state is in place before the task reports
    // Running.
    event(0);
    return Running;
}

std::int32_t TBerserk::event(std::int32_t state) {
    if (state < 0 || state > 2) {
        // An unknown number leaves the current child and the task's state as they are.
        return this->state();
    }
    if (Task* child = firstChild()) {
        child->killTree();
    }
    // Cleared before the end events below are sent, so a listener that answers with a "Try" event
    // cannot reach the state just killed.
    currentState = nullptr;
    TTension* next = nullptr;
    try {
        if (state == 0) {
            // The end events wait for the return to high: going 1, 2, 0 sends "EndBerserk" and
            // "EndOverBerserk" together at the end. Each flag is cleared before its send, so the
            // event goes out once per phase.
            if (wasBerserk != 0) {
                wasBerserk = 0;
                send("EndBerserk");
            }
            if (wasOverBerserk != 0) {
                wasOverBerserk = 0;
                send("EndOverBerserk");
            }
            next = new THighTension(_pawnHub, setting, &berserkGauge, &gaugeRate);
        } else if (state == 1) {
            // Set before the state is built, so even if that throws, the next return to high still
            // sends "EndBerserk".
            wasBerserk = 1;
            next = new TBerserkTension(_pawnHub, setting, &berserkGauge, &overBerserkGauge, &gaugeRate);
        } else {
            wasOverBerserk = 1;
            next = new TOverBerserkTension(_pawnHub, setting, &overBerserkGauge, &gaugeRate,
                                           healthCostEnabled != 0);
        }
    } catch (const std::exception& error) {
        // Without its start settings no state can run; the pawn plays on without tension.
        logRefused("tension state refused", error);
        return this->state();
    }
    appendChild(next);
    currentState = next;
    // Locks and keep may have changed while no state existed, so the new one is given the stored
    // values at once.
    applyLocksToState();
    return this->state();
}

TBerserk* BuildBerserk(TPawn* pawn, CStringHash name, TBerserk::Setting setting) {
    return AttachPart<TBerserk>(pawn, name, setting);
}
