/*
 * Drives one gauge from the pawn's events: damage, healing, levels, revival and broken body parts
 * all end in a Set call on it. Ordinary changes go through change(), which passes false as Set's
 * second argument, while refills and forced empties pass true. The causes of a lock are kept apart
 * from the gauge's own locked flag, so a method can lift that flag for one step and restore it
 * from _locked. A separate regain level follows a source event, and a timer brings the gauge back
 * towards it.
 */
#include "Game/Pawn/Health.h"

#include "Common/StartSettingsReader.h"
#include "Common/WorldFrameStep.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/Level.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Presentation/TransAmount.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

float worldStep() {
    return GetWorldFrameStep(true);
}

// The settings hold the gauge's name as text, so it is hashed here to be comparable with a part's
// name.
CHashWrap hpGaugeName() {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const std::string& name = hashTableAt(settings->GetRoot().texts, CHashWrap("HPName"));
    return CHashWrap(Xellib::hashName(name.c_str()));
}

// The regain timer's callable.
struct RegainTick {
    THealth* part;
    // regainTick is private to THealth, so this pointer is filled with a lambda written inside a
    // THealth member, where the access is allowed.
    void (*tick)(THealth*);
    void operator()() const { tick(part); }
};

} // namespace

THealth::THealth(CEvent* pawnHub, const CHealthSetting& setting)
    : TPawnChild(pawnHub, setting.name), _setting(setting) {
    if (_pawnHub != nullptr) {
        // A second receiver beside _event: its handlers can all be dropped at once without losing
        // the ones bound in _event.
        _pawnHub->AddChild(&_ownEvent);
    }
    const bool hpGauge = hpGaugeName().GetHash() == _setting.name.GetHash();
    // Owner, event names and minimum are set before SetMax and the first Set, so those two calls
    // work on a gauge that is already set up.
    _gauge.owner = _pawnHub;
    bindEvents(hpGauge);
    _gauge.changedEvent = _setting.name;
    _gauge.maxChangedEvent = _setting.maxChangedEvent;
    if (_pawnHub != nullptr) {
        _gauge.SetReachedMinEvent(_setting.emptyEvent, _setting.subscribeEmpty != 0);
        _gauge.SetReachedMaxEvent(_setting.fullEvent, _setting.subscribeFull != 0);
    } else {
        _gauge.reachedMinEvent = _setting.emptyEvent;
        _gauge.reachedMaxEvent = _setting.fullEvent;
    }
    _gauge.min = _setting.minimum;
    _gauge.limited = true;
    _gauge.SetMax(_setting.maximum);
    _gauge.Set(_setting.initialValue, true, true);
}

THealth::~THealth() {
    // The hub knows _ownEvent as a child, so it must be taken out before the member is destroyed,
    // or the hub would keep a dangling pointer.
    _ownEvent.RemoveAllHandlers();
    if (_pawnHub != nullptr) {
        _pawnHub->RemoveChild(&_ownEvent);
    }
}

void THealth::setLockBits() {
    // One cause is enough to hold the lock, so ending sleep while _friend is still 1 leaves the
    // gauge locked. Call this after changing one of the three bytes.
    _locked = (_lockRequested != 0 || _friend != 0 || _sleeping != 0) ? 1 : 0;
    _gauge.locked = _locked != 0;
}

void THealth::bindEvents(bool hpGauge) {
    if (_pawnHub == nullptr) {
        return;
    }
    _event.Bind("HitDamage", [this](void* data) {
        hitDamage(*static_cast<const AttackInfo*>(data));
        return false;
    });
    _event.Bind("UpdateLevel", [this](void* data) {
        maximumFromLevel(*static_cast<const TLevel*>(data));
        return false;
    });
    _event.Bind("TransHealth", [this](void* data) {
        const auto* request = static_cast<const CTransAmountSetting*>(data);
        // A pawn can have several gauges hearing the same event, so just the one whose name
        // matches reacts.
        if (request->name.GetHash() == _setting.name.GetHash()) {
            // Never ends at the target: only the request's end event stops it.
            auto* tween = new TTransAmount(&_gauge, request->speed, request->target, true, false);
            // Makes the tween advance by the world frame step.
            tween->timeSource = &worldStep;
            tween->BindStopEvent(request->hub, request->endEvent);
            appendChild(tween);
        }
        return false;
    });
    _event.Bind("GetHealthRate", [this](void* data) {
        auto* block = static_cast<HealthRateBlock*>(data);
        if (block->name.GetHash() == _setting.name.GetHash()) {
            block->maximum = _gauge.max;
            // A value of 30 with maximum 120 gives 0.25; a maximum of 0 gives 0 instead of a
            // division by zero.
            block->rate = _gauge.max > 0.0f ? _gauge.value / _gauge.max : 0.0f;
        }
        return false;
    });
    if (hpGauge) {
        _event.Bind("SetMaxHealth", [this](void* data) {
            // The fill rate must be taken before SetMax replaces the maximum. With 50 of 100 and a
            // new maximum of 200, the rate 0.5 asks for 100.
            const float rate = _gauge.value * (1.0f / _gauge.max);
            _gauge.SetMax(*static_cast<const float*>(data));
            change(rate * _gauge.max);
            return false;
        });
    }
    // The argument is a share of the maximum, not of the current value: 0.1 with maximum 200 adds
    // 20. "AddHealth" below takes a plain amount.
    _event.Bind("RateAddHealth", [this](void* data) {
        change(_gauge.value + _gauge.max * *static_cast<const float*>(data));
        return false;
    });
    _event.Bind("AddHealth", [this](void* data) {
        change(_gauge.value + *static_cast<const float*>(data));
        return false;
    });
    _event.Bind("TryHeal", [this](void* data) {
        auto* request = static_cast<TryHealRequest*>(data);
        // Reports back whether the gauge accepted the change, which the plain heal events do not
        // tell their sender.
        request->done = change(_gauge.value + request->amount) ? 1 : 0;
        return false;
    });
    if (hpGauge) {
        _event.Bind("RateSetHealth", [this](void* data) {
            change(_gauge.max * *static_cast<const float*>(data));
            return false;
        });
    }
    _event.Bind("LockHealth", [this](void*) {
        _lockRequested = 1;
        setLockBits();
        return false;
    });
    // Sends the present state again without changing it; a zero hash means that no event was set
    // for the maximum.
    _event.Bind("SendPlayerUI", [this](void*) {
        if (_gauge.owner != nullptr) {
            _gauge.owner->Send(_gauge.changedEvent, &_gauge);
            if (_gauge.maxChangedEvent.GetHash() != 0) {
                _gauge.owner->Send(_gauge.maxChangedEvent, &_gauge);
            }
        }
        return true;
    });
    for (const auto& [name, bit, on] :
         {std::tuple{"StartPlayerFriend", &THealth::_friend, 1},
          std::tuple{"EndPlayerFriend", &THealth::_friend, 0},
          std::tuple{"StartSleep", &THealth::_sleeping, 1}, std::tuple{"EndSleep", &THealth::_sleeping, 0}}) {
        // The member pointer and the new value are copied into the handler, as the list they come
        // from is gone when the event arrives.
        _event.Bind(name, [this, bit, on](void*) {
            this->*bit = static_cast<std::uint8_t>(on);
            setLockBits();
            return false;
        });
    }
    _event.Bind("EndStun", [this](void*) {
        // Lifts the gauge to a floor and never lowers it: with maximum 200 and rate 0.3 the floor
        // is 60, so 45 rises to 60 while 80 stays.
        const float x = _gauge.max * _setting.stunEndRate - _gauge.value;
        if (x > 0.0f) {
            change(_gauge.value + x);
        }
        return false;
    });
    if (_setting.overBerserkHealRate > 0.0f) {
        for (const char* name : {"StartHigh", "StartBerserk", "StartOverBerserk"}) {
            const bool over = std::string(name) == "StartOverBerserk";
            _event.Bind(name, [this, over](void*) {
                // Clearing first keeps a repeated "StartOverBerserk" from stacking two heals, and
                // lets the other two events end the effect. With maximum 200 and rate 0.02, one
                // "HitAttack" heals 4.
                _ownEvent.RemoveAllHandlers();
                if (over) {
                    _ownEvent.Bind("HitAttack", [this](void*) {
                        change(_gauge.value + _gauge.max * _setting.overBerserkHealRate);
                        return false;
                    });
                }
                return false;
            });
        }
    }
    bindBreaks();
    bindRegain();
    _event.Bind("Revive", [this](void*) {
        // The lock is lifted for the refill and then restored from _locked, so a lock whose cause
        // still stands survives the revival.
        _gauge.locked = false;
        _gauge.Set(_gauge.max, true, true);
        _gauge.locked = _locked != 0;
        return false;
    });
}

void THealth::bindBreaks() {
    // Breaks concern just the gauge whose emptying means death; a shield or other gauge binds none
    // of them.
    const bool life = _setting.emptyEvent.GetHash() == CHashWrap("Dead").GetHash();
    if (!life) {
        return;
    }
    // One of these breaks empties the gauge by itself, while neck and arms below must all be gone,
    // in whatever order.
    for (const char* name : {"BreakWidth", "BreakHeight", "BreakChest"}) {
        _event.Bind(name, [this](void*) {
            _gauge.Set(_gauge.min, true, true);
            return false;
        });
    }
    for (const auto& [name, intact] :
         {std::pair{"BreakNeck", &THealth::_neckIntact}, std::pair{"BreakRArm", &THealth::_rightArmIntact},
          std::pair{"BreakLArm", &THealth::_leftArmIntact}}) {
        _event.Bind(name, [this, intact](void*) {
            this->*intact = 0;
            if (_neckIntact == 0 && _rightArmIntact == 0 && _leftArmIntact == 0) {
                _gauge.Set(_gauge.min, true, true);
            }
            return false;
        });
    }
}

void THealth::bindRegain() {
    if (_setting.regainLossRate <= 0.0f) {
        return;
    }
    _event.Bind(_setting.regainSource, [this](void* data) {
        const auto* source = static_cast<const CFloatAmount*>(data);
        const float v = source->value;
        // A loss lowers the regain level by a part of itself: from 100 down to 60 with loss rate
        // 0.25, the level goes from 100 to 90. A later rise to 70 leaves it at 90. _lastValue
        // starts at 0, so a positive first report takes the other branch and sets the level.
        if (v < _lastValue) {
            _regainLevel -= (_lastValue - v) * _setting.regainLossRate;
        } else {
            _regainLevel = std::max(_regainLevel, v);
        }
        float rate = _regainLevel / source->max;
        _pawnHub->Send("UpdateRegainRate", &rate);
        _lastValue = v;
        return false;
    });
    _event.Bind("StartPlayerFriend", [this](void*) {
        startRegainTimer();
        return false;
    });
}

void THealth::startRegainTimer() {
    // An empty gauge gets no regain, nor does one that has already reached the regain level.
    if (_gauge.value <= 0.0f || _gauge.value >= _regainLevel) {
        return;
    }
    auto* timer = TTimerEvent<RegainTick>::Create(RegainTick{this, [](THealth* part) { part->regainTick(); }},
                                                  0.5f, true, nullptr, 0, false);
    timer->timeSource = &worldStep;
    appendChild(timer);
    // Bound here rather than in the constructor because the handler needs the timer just made.
    _event.Bind("EndPlayerFriend", [timer](void*) {
        timer->setState(Xellib::Task::Finished);
        return true;
    });
}

void THealth::regainTick() {
    if (_gauge.value >= _regainLevel) {
        return;
    }
    // A friend standing by is itself a cause of the lock, so the flag is lifted for this one step.
    _gauge.locked = false;
    // Steps are at most 10 and stop at the level: with level 90, a value of 55 asks for 65, and 85
    // asks for 90.
    change(_gauge.value + std::min(_regainLevel - _gauge.value, 10.0f));
    _gauge.locked = _locked != 0;
}

void THealth::hitDamage(const AttackInfo& hit) {
    const float damage =
        hit.MeleeDamage(_setting.damageKey.GetString(), _setting.breakBlend, _setting.receiverFactor);
    // The gem is requested only for a hit that would empty an unlocked gauge: at minimum 0 and
    // value 30, damage 30 asks and damage 29 does not. The byte stays 0 if nobody answers, and the
    // hit then counts as usual.
    if (!_gauge.locked && _gauge.value > _gauge.min && _gauge.value - damage <= _gauge.min) {
        std::uint8_t usedGem = 0;
        _pawnHub->Send("UseRecoveryGem", &usedGem);
        if (usedGem == 1) {
            _gauge.Set(_gauge.max, true, true);
            _pawnHub->Send("StartRecovery", nullptr);
            return;
        }
    }
    change(_gauge.value - damage);
}

void THealth::maximumFromLevel(const TLevel& level) {
    const CLevelGroup* entry = level.GetHealthEntry();
    // Without a health entry, or a range under this gauge's name, the gauge keeps its maximum and
    // value.
    if (entry == nullptr) {
        return;
    }
    const auto range = entry->namedRanges.find(_setting.name.GetHash());
    if (range == entry->namedRanges.end()) {
        return;
    }
    const auto [lower, upper] = range->second;
    // The random factor runs from 0 to 0.999, so with bounds 100 and 200 a draw of 500 gives 150
    // and the highest result is 199.9.
    const float maximum = lower + (upper - lower) * (static_cast<float>(std::rand() % 1000) * 0.001f);
    _gauge.SetMax(maximum);
    _gauge.Set(maximum, true, true);
}

THealth* CreateHealthPart(TPawn* pawn, const CHealthSetting& setting) {
    return AttachPart<THealth>(pawn, setting);
}

void BuildHealth(TPawn* pawn, CHealthSetting setting) {
    CreateHealthPart(pawn, setting);
}
