/*
 * Turns hits into a broken balance and a stun, then times the way back. Damage lowers two gauges,
 * whose limit events are named in the constructor and answered by the handlers in bindEvents.
 * Those handlers set the state flags and post numbered events, and event() starts the matching
 * timers at the next update. The timers count in member variables, so hits and early endings can
 * rewind them or run them out. Recovery refills the gauges and clears the flags for the next
 * round.
 */
#include "Game/Pawn/Stun.h"

#include "Common/WorldFrameStep.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/Level.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Xellib/Source/System/TTimerEvent.h"

namespace {

float worldStep() {
    return GetWorldFrameStep(true);
}

// Calls a member of the part when the timer expires.
struct StunCall {
    TStun* part;
    // A plain function pointer, so the captureless lambdas in event() convert to it and the timers
    // share one TTimerEvent type.
    void (*call)(TStun*, std::int32_t);
    std::int32_t argument;
    void operator()() const { call(part, argument); }
};

// One posted event of the part, delivered at the next update of the tree (not in the walk that posts
// it, so a re-post waits a frame) and on its own, so two posts in one frame do not replace each other.
class PostedStunEvent : public CTask {
public:
    PostedStunEvent(TStun* part, std::int32_t argument) : _part(part), _argument(argument) {}
    std::int32_t first() override { return Running; }
    std::int32_t update() override {
        _part->event(_argument);
        return Finished;
    }

private:
    TStun* _part;
    std::int32_t _argument;
};

} // namespace

TStun::TStun(CEvent* pawnHub, const CStringHash& name, const CStunSetting& setting)
    : TPawnChild(pawnHub, name), _setting(setting) {
    for (CFloatAmount* gauge : {&_balance, &_stun, &_stunRepair}) {
        gauge->owner = _pawnHub;
    }
    _stun.changedEvent = "UpdateStun";
    _stunRepair.changedEvent = "UpdateStunRepair";
    // Without a hub the limit events stay unset and bindEvents returns early, leaving three plain
    // gauges.
    if (_pawnHub != nullptr) {
        _balance.SetReachedMinEvent("BreakBalance", true);
        _balance.SetReachedMaxEvent("RecoveryBalance", true);
        _stun.SetReachedMinEvent("StartStun", true);
        _stun.SetReachedMaxEvent("EndStun", true);
    }
    bindEvents();
}

void TStun::bindEvents() {
    if (_pawnHub == nullptr) {
        return;
    }
    _event.Bind("HitDamage", [this](void* data) {
        // The payload is dereferenced unchecked, so a sender must pass a real AttackInfo.
        wear(*static_cast<const AttackInfo*>(data));
        return false;
    });
    _event.Bind("UpdateLevel", [this](void* data) {
        maximaFromLevel(*static_cast<const TLevel*>(data));
        return false;
    });
    _event.Bind("BreakBalance", [this](void*) {
        breakBalance();
        return false;
    });
    _event.Bind("RecoveryBalance", [this](void*) {
        recover();
        return false;
    });
    _event.Bind("StartStun", [this](void*) {
        stun();
        return false;
    });
    for (const char* name : {"EndStun", "StartCoolFinishDamage"}) {
        _event.Bind(name, [this](void*) {
            endStun();
            return false;
        });
    }
    _event.Bind("Dead", [this](void*) {
        // Stops further wear until "Revive". A stun ends here at once, but a broken balance
        // without a stun is left to its own timers.
        _dead = 1;
        endStun();
        return false;
    });
    _event.Bind("Revive", [this](void*) {
        _dead = 0;
        return false;
    });
    _event.Bind("GetBalance", [this](void* data) {
        *static_cast<float*>(data) = _balance.value;
        return false;
    });
    _event.Bind("GetStun", [this](void* data) {
        *static_cast<float*>(data) = _stun.value;
        return false;
    });
}

// With balance 10, balance_melee 4 and a scale of 0.5, the balance is set to 8. The stun loss is
// worked out afterwards, with whatever _breakFactor holds by then.
void TStun::wear(const AttackInfo& hit) {
    if (_dead != 0) {
        return;
    }
    const float balanceMelee = hit.attackEvent != nullptr ? hit.attackEvent->getFloat("balance_melee") : 0.0f;
    _balance.Set(_balance.value - balanceMelee * hit.balanceMeleeScale, false, true);
    if (hit.attackEvent != nullptr) {
        _stun.Set(_stun.value - hit.StunValue(_breakFactor), false, true);
    }
    // Restarts only the rest wait. While broken, the balance returns after balanceRestTime without
    // a hit or balanceRecoverTime after the break, whichever comes first.
    _restElapsed = 0.0f;
}

// A level change also refills both gauges; a level without an entry keeps the old maxima.
void TStun::maximaFromLevel(const TLevel& level) {
    const CLevelGroup* entry = level.GetLevelEntry();
    if (entry == nullptr) {
        return;
    }
    _balance.SetMax(entry->balanceMaximum);
    _balance.Set(_balance.max, true, true);
    _stun.SetMax(entry->stunMaximum);
    _stun.Set(_stun.max, true, false);
}

// Reached from the balance event and from stun(); the flag makes the second call do nothing, so
// one break posts one pair of timers.
void TStun::breakBalance() {
    if (_broken != 0) {
        return;
    }
    _broken = 1;
    _breakFactor = 1.0f;
    _recoverElapsed = 0.0f;
    _restElapsed = 0.0f;
    post(0);
}

void TStun::recover() {
    if (_broken != 1) {
        return;
    }
    // Cleared before the refill, because reaching the maximum can raise "RecoveryBalance", which
    // calls this method again.
    _broken = 0;
    _breakFactor = 0.0f;
    _balance.Set(_balance.max, true, true);
    // Moves both counters to their full time, so the timer still waiting runs out now and does not
    // last into a later break.
    _recoverElapsed = _setting.balanceRecoverTime;
    _restElapsed = _setting.balanceRestTime;
}

void TStun::stun() {
    if (_stunned != 0) {
        return;
    }
    _stunned = 1;
    // Does nothing if the balance is already broken, whose timers then keep their progress; the
    // balance may therefore recover before the stun ends.
    breakBalance();
    _stunElapsed = 0.0f;
    post(1);
    const float scale = _setting.stunDefenseScale;
    // Bound only for the length of the stun. It multiplies the value passed in, so a scale of 1.5
    // turns 2.0 into 3.0.
    _defenceHandler = _event.Bind("BlendMasterDefenseScale", [scale](void* data) {
        *static_cast<float*>(data) *= scale;
        return false;
    });
}

void TStun::endStun() {
    if (_stunned != 1) {
        return;
    }
    // Cleared first for the same reason as in recover(): filling the stun gauge can raise
    // "EndStun".
    _stunned = 0;
    recover();
    _stun.Set(_stun.max, true, true);
    _stunElapsed = _setting.stunTime;
    if (_defenceHandler != nullptr) {
        _event.RemoveHandler(_defenceHandler, "BlendMasterDefenseScale");
        _defenceHandler = nullptr;
    }
}

void TStun::post(std::int32_t event) {
    appendChild(new PostedStunEvent(this, event));
}

std::int32_t TStun::event(std::int32_t argument) {
    const auto onTimer = [this](float interval, float* elapsed, void (*call)(TStun*, std::int32_t)) {
        auto* timer =
            TTimerEvent<StunCall>::Create(StunCall{this, call, 0}, interval, false, elapsed, 0, false);
        timer->timeSource = &worldStep;
        appendChild(timer);
    };
    if (argument == 0) {
        const auto recoverCall = [](TStun* part, std::int32_t) { part->recover(); };
        onTimer(_setting.balanceRecoverTime, &_recoverElapsed, recoverCall);
        onTimer(_setting.balanceRestTime, &_restElapsed, recoverCall);
    } else if (argument == 1) {
        onTimer(_setting.stunTime, &_stunElapsed, [](TStun* part, std::int32_t) { part->endStun(); });
        _stunRepair.SetMax(_setting.stunTime);
        // A stun that begins before the previous refresh chain has noticed the end takes over that
        // chain.
        if (_repairRunning == 0) {
            _repairRunning = 1;
            post(2);
        }
    } else if (argument == 2) {
        // Refreshed only while the stun lasts; the gauge shows 0 once it is over.
        if (_stunned != 0 && _stunElapsed > 0.0f) {
            _stunRepair.Set(_stunElapsed, false, true);
            post(2);
        } else if (_stunned != 0) {
            post(2);
        } else {
            _stunRepair.Set(0.0f, false, true);
            _repairRunning = 0;
        }
    }
    return 3;
}

void BuildStun(TPawn* pawn, CStringHash name, CStunSetting setting) {
    AttachPart<TStun>(pawn, name, setting);
}
