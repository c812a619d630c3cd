/*
 * Runs a gauge that changes with world time, gains from hits and dodges, and is held for a while
 * once it is full. Events set the state bytes, recompute turns them into _rate, and update adds
 * that rate times the step. Reaching the maximum sends "StartKeepEcstasy", which begins the hold;
 * a child timer or "OnEcstasy" ends it through endKeep. Any change to _berserk, _cool, _keeping or
 * _direction must be followed by recompute, or the gauge goes on at the old rate.
 */
#include "Game/Pawn/Ecstasy.h"

#include "Common/WorldFrameStep.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/Level.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <limits>

namespace {

float worldStep() {
    return GetWorldFrameStep(true);
}

struct KeepExpired {
    TEcstasy* part;
    void (*expire)(TEcstasy*);
    void operator()() const { expire(part); }
};

} // namespace

TEcstasy::TEcstasy(CEvent* pawnHub, const CStringHash& name, const CEcstasySetting& setting)
    : TPawnChild(pawnHub, name), _setting(setting) {
    _gauge.owner = _pawnHub;
    _gauge.changedEvent = "UpdateEcstasy";
    _gauge.maxChangedEvent = "UpdateMaxEcstasy";
    _gauge.reachedMaxEvent = "StartKeepEcstasy";
    // So that the reciprocal exists before the first level.
    _gauge.max = std::numeric_limits<float>::min();
    // The smallest normal float is about 1.18e-38, and its reciprocal, about 8.5e37, still fits a
    // float; a maximum of 0 would give infinity.
    _gauge.invMax = 1.0f / _gauge.max;
    recompute();
    bindEvents();
}

// Berserk comes first, so it moves the gauge even during a cool state or a hold. Otherwise
// _direction gives the sign: with a drain rate of 0.2, direction 1 gives -0.2 and direction -1
// gives 0.2.
void TEcstasy::recompute() {
    if (_berserk != 0) {
        _rate = _setting.berserkRiseRate;
    } else if (_cool != 0 || _keeping != 0) {
        _rate = 0.0f;
    } else {
        _rate = -(_direction * _setting.drainRate);
    }
}

void TEcstasy::endKeep() {
    if (_keeping == 0) {
        return;
    }
    _keeping = 0;
    recompute();
    // Marks the full time as elapsed, so a timer still waiting becomes due. Its own call to
    // endKeep then returns early because _keeping is already 0.
    _keepElapsed = _setting.keepTime;
}

std::int32_t TEcstasy::update() {
    add(GetWorldFrameStep(true) * _rate);
    return Running;
}

std::int32_t TEcstasy::event(std::int32_t argument) {
    if (argument == 0) {
        auto* timer =
            TTimerEvent<KeepExpired>::Create(KeepExpired{this, [](TEcstasy* part) { part->endKeep(); }},
                                             _setting.keepTime, false, &_keepElapsed, 0, false);
        timer->timeSource = &worldStep;
        appendChild(timer);
    }
    return Running;
}

void TEcstasy::bindEvents() {
    if (_pawnHub == nullptr) {
        return;
    }
    _event.Bind("StartKeepEcstasy", [this](void*) {
        // A repeated event during a hold is ignored, so no second timer is created and the elapsed
        // time is left alone.
        if (_keeping == 0) {
            _keeping = 1;
            recompute();
            PostEventAfter(this, 0.0f, 0);
            _keepElapsed = 0.0f;
        }
        return false;
    });
    _event.Bind("UpdateLevel", [this](void* data) {
        if (const CLevelGroup* entry = static_cast<const TLevel*>(data)->GetLevelEntry()) {
            _gauge.SetMax(entry->ecstasyMaximum);
            // A new level empties the gauge to its minimum; without a level entry both maximum and
            // value stay as they are.
            _gauge.Set(_gauge.min, true, true);
        }
        return false;
    });
    _event.Bind("HitAttack", [this](void* data) {
        const auto* hit = static_cast<const AttackInfo*>(data);
        if (hit != nullptr && hit->attackEvent != nullptr) {
            add(hit->attackEvent->getFloat("ecstasy_up"));
        }
        // Any hit restarts the hold, even one without an attack event: after 4 of 5 units, the
        // full 5 remain again.
        _keepElapsed = 0.0f;
        return false;
    });
    for (const auto& [name, on] : {std::pair{"StartCool", 1}, std::pair{"EndCool", 0}}) {
        _event.Bind(name, [this, on](void*) {
            _cool = static_cast<std::uint8_t>(on);
            recompute();
            return false;
        });
    }
    for (const auto& [name, on] :
         {std::pair{"StartBerserk", 1}, std::pair{"StartOverBerserk", 1}, std::pair{"StartHigh", 0}}) {
        _event.Bind(name, [this, on](void*) {
            _berserk = static_cast<std::uint8_t>(on);
            recompute();
            return false;
        });
    }
    _event.Bind("OnEcstasy", [this](void*) {
        add(-_direction);
        endKeep();
        return false;
    });
    _event.Bind("SuccessJustAvoid", [this](void*) {
        add(_setting.dodgeBonus);
        _keepElapsed = 0.0f;
        return false;
    });
    _event.Bind("SendPlayerUI", [this](void*) {
        _pawnHub->Send(_gauge.changedEvent, &_gauge);
        _pawnHub->Send(_gauge.maxChangedEvent, &_gauge);
        return true;
    });
    _event.Bind("RateAddEcstasy", [this](void* data) {
        // The data is a fraction of the maximum: 0.25 with a maximum of 200 adds 50.
        add(_gauge.max * *static_cast<const float*>(data));
        return false;
    });
    for (const auto& [name, on] :
         {std::pair{"StartPlayerFriend", true}, std::pair{"EndPlayerFriend", false}}) {
        _event.Bind(name, [this, on](void*) {
            _gauge.locked = on;
            return false;
        });
    }
    _event.Bind("KeepEcstasyFull", [this](void*) {
        // Each event flips the direction, so a second one undoes the first. Only the flip to -1
        // fills the gauge.
        _direction = -_direction;
        recompute();
        if (_direction == -1.0f) {
            _gauge.Set(_gauge.max, true, true);
        }
        return false;
    });
}

void BuildEcstasy(TPawn* pawn, CStringHash name, CEcstasySetting setting) {
    AttachPart<TEcstasy>(pawn, name, setting);
}
