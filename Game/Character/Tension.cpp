/*
 * Runs the high, berserk and over-berserk states of a character's two gauges. Each state's
 * constructor binds its own events and sets which command a gauge sends on reaching its minimum or
 * maximum, so it also has to clear the links that it doesn't want from the state before. Hits and
 * gauge requests feed the gauges, and the draining states keep a child task that lowers one and is
 * restarted by event 0. The two Action commands start the transformation orders, while StartHigh
 * leads back down.
 */
#include "Game/Character/Tension.h"

#include "Common/StartSettingsReader.h"
#include "Common/WorldFrameStep.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Presentation/TransAmount.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <bit>
#include <stdexcept>

namespace {

const CHashWrap kStartHigh("StartHigh");
const CHashWrap kStartBerserkAction("StartBerserkAction");
const CHashWrap kStartOverBerserkAction("StartOverBerserkAction");

// Sets the gauge's limit event (the minimum's or the maximum's) again with its command, or clears it
// while transforms are locked.
void relink(CFloatAmount& gauge, bool maximum, const CHashWrap& event, bool lock) {
    if (maximum) {
        // The cast to void gives both arms of the conditional the same type.
        lock ? gauge.ClearReachedMaxEvent() : static_cast<void>(gauge.SetReachedMaxEvent(event, true));
    } else {
        lock ? gauge.ClearReachedMinEvent() : static_cast<void>(gauge.SetReachedMinEvent(event, true));
    }
}

// The death timer's callable: ends over-berserk once its delay has passed.
struct SendStartHigh {
    IEvent* hub;
    void operator()() const { hub->Send(kStartHigh, nullptr); }
};

} // namespace

float StartSettingFloat(const char* group, const char* key) {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    // The table holds the float's bit pattern: 0x3F000000 reads as 0.5, where a numeric conversion
    // would give 1056964608.
    return std::bit_cast<float>(
        hashTableAt(settings->GetGroup(CHashWrap(group)).secondNumbers, CHashWrap(key)));
}

// A null hub is allowed: nothing is attached, and bind and send then do nothing.
TTension::TTension(CEvent* hub, const TBerserk::Setting& setting) : _hub(hub), _setting(setting) {
    if (_hub != nullptr) {
        _hub->AddChild(&_event);
    }
}

// The result tells whether the value changed; the overriding versions relink their gauges only
// then.
bool TTension::SetTransformLock(bool lock) {
    const std::uint8_t value = lock ? 1 : 0;
    const bool changed = _transformLock != value;
    _transformLock = value;
    return changed;
}

bool TTension::SetKeep(bool keep) {
    const std::uint8_t value = keep ? 1 : 0;
    const bool changed = _keep != value;
    _keep = value;
    return changed;
}

float TTension::berserkUp(void* hitRecord) {
    const auto* hit = static_cast<const HitRecord*>(hitRecord);
    return hit != nullptr && hit->attackEvent != nullptr ? hit->attackEvent->getFloat("berserk_up", 0) : 0.0f;
}

template <typename F> void TTension::bind(const char* name, F handler) {
    if (_hub == nullptr) {
        return;
    }
    // Bound on the state's own _event, not on the hub, so the object that the handlers capture is
    // also the one that holds them.
    _event.Bind(CHashWrap(name), [handler](void* data) {
        handler(data);
        return false;
    });
}

void TTension::send(const char* name, void* data) {
    if (_hub != nullptr) {
        _hub->Send(CHashWrap(name), data);
    }
}

THighTension::THighTension(CEvent* hub, const TBerserk::Setting& setting, CFloatAmount* berserkGauge,
                           const float* gaugeRate)
    : TTension(hub, setting), _berserkGauge(berserkGauge), _gaugeRate(gaugeRate),
      _redOrbGain(StartSettingFloat("RedOrb", "BerserkUp")) {
    // _gaugeRate is read through the pointer at each hit, so a change of rate counts at once and
    // the float has to outlive the state.
    bind("HitAttack",
         [this](void* data) { gain(*_berserkGauge, berserkUp(data) * _setting.highGain * *_gaugeRate); });
    bind("RateAddBerserkGauge",
         [this](void* data) { gain(*_berserkGauge, _berserkGauge->max * *static_cast<const float*>(data)); });
    bind("TryAddBerserkGauge", [this](void* data) {
        auto* request = static_cast<BerserkGaugeRequest*>(data);
        request->result = gain(*_berserkGauge, _berserkGauge->max * request->rate) ? 1 : 0;
    });
    bind("PickupRedOrb", [this](void*) { gain(*_berserkGauge, _redOrbGain); });
    // An empty gauge triggers nothing in this state; a full one asks for the berserk
    // transformation.
    _berserkGauge->ClearReachedMinEvent();
    _berserkGauge->SetReachedMaxEvent(kStartBerserkAction, true);
}

bool THighTension::SetTransformLock(bool lock) {
    if (!TTension::SetTransformLock(lock)) {
        return false;
    }
    relink(*_berserkGauge, true, kStartBerserkAction, lock);
    return true;
}

bool TDrainingTension::SetKeep(bool keep) {
    if (!TTension::SetKeep(keep)) {
        return false;
    }
    // The new setting takes effect through the task's event handler, where 0 means restart, so the
    // drain is not touched here.
    postEvent(0);
    return true;
}

std::int32_t TDrainingTension::first() {
    event(0);
    return Running;
}

std::int32_t TDrainingTension::event(std::int32_t argument) {
    if (argument == 0) {
        restart();
    }
    return state();
}

void TDrainingTension::restart(CFloatAmount* gauge, float speed) {
    // The running drain is killed before _keep is tested, so turning keep on stops it and turning
    // keep off starts a fresh one.
    if (Task* child = firstChild()) {
        child->killTree();
    }
    if (_keep != 0) {
        return;
    }
    auto* drain = new TTransAmount(gauge, speed, 0.0f, false, false);
    drain->timeSource = &GetGameTimerDeltaTime;
    appendChild(drain);
}

TBerserkTension::TBerserkTension(CEvent* hub, const TBerserk::Setting& setting, CFloatAmount* berserkGauge,
                                 CFloatAmount* overBerserkGauge, const float* gaugeRate)
    : TDrainingTension(hub, setting), _berserkGauge(berserkGauge), _overBerserkGauge(overBerserkGauge),
      _gaugeRate(gaugeRate), _redOrbRecovery(StartSettingFloat("RedOrb", "Recovery")) {
    bind("HitAttack",
         [this](void* data) { gain(*_overBerserkGauge, berserkUp(data) * _setting.overGain * *_gaugeRate); });
    // The sender passes a scale that is multiplied in place, so factors from several handlers
    // combine.
    bind("BlendMasterMeleeScale",
         [this](void* data) { *static_cast<float*>(data) *= _setting.berserkMeleeScale; });
    bind("BlendMasterDefenseScale",
         [this](void* data) { *static_cast<float*>(data) *= _setting.berserkDefenseScale; });
    bind("RateAddBerserkGauge", [this](void* data) {
        gain(*_overBerserkGauge, _overBerserkGauge->max * *static_cast<const float*>(data));
    });
    bind("TryAddBerserkGauge", [this](void* data) {
        auto* request = static_cast<BerserkGaugeRequest*>(data);
        shareGain(_overBerserkGauge->max * request->rate, request->result);
    });
    bind("Dead", [this](void*) { send("StartHigh"); });
    bind("PickupRedOrb", [this](void*) { send("AddHealth", &_redOrbRecovery); });
    // These four calls replace the links that the high state sets: an empty berserk gauge now
    // leads to StartHigh and a full over-berserk gauge to the next transformation, while the other
    // two ends stay silent.
    _berserkGauge->SetReachedMinEvent(kStartHigh, true);
    _berserkGauge->ClearReachedMaxEvent();
    _overBerserkGauge->ClearReachedMinEvent();
    _overBerserkGauge->SetReachedMaxEvent(kStartOverBerserkAction, true);
}

// Passes on to the second gauge what the first can't take. Gain, with berserk at 80 of 100 and
// amount 50: beyond is 30 and goes to over-berserk. Loss, with over-berserk at 20 and amount -50:
// below is -30 and comes off berserk. Each remainder is computed before gain changes the value it
// depends on.
void TBerserkTension::shareGain(float amount, std::uint8_t& result) {
    bool changed = false;
    if (amount > 0.0f) {
        const float beyond = _berserkGauge->value + amount - _berserkGauge->max;
        changed = gain(*_berserkGauge, amount);
        if (beyond > 0.0f) {
            // gain stands to the left of || so that it runs even when changed is already true.
            changed = gain(*_overBerserkGauge, beyond) || changed;
        }
    } else {
        const float below = _overBerserkGauge->value + amount;
        changed = gain(*_overBerserkGauge, amount);
        if (below < 0.0f) {
            changed = gain(*_berserkGauge, below) || changed;
        }
    }
    result = changed ? 1 : 0;
}

bool TBerserkTension::SetTransformLock(bool lock) {
    if (!TTension::SetTransformLock(lock)) {
        return false;
    }
    relink(*_berserkGauge, false, kStartHigh, lock);
    relink(*_overBerserkGauge, true, kStartOverBerserkAction, lock);
    return true;
}

TOverBerserkTension::TOverBerserkTension(CEvent* hub, const TBerserk::Setting& setting,
                                         CFloatAmount* overBerserkGauge, const float* gaugeRate,
                                         bool healthCostEnabled)
    : TDrainingTension(hub, setting), _overBerserkGauge(overBerserkGauge), _gaugeRate(gaugeRate),
      _redOrbRecovery(StartSettingFloat("RedOrb", "Recovery")) {
    bind("HitAttack",
         [this](void* data) { gain(*_overBerserkGauge, berserkUp(data) * _setting.overGain * *_gaugeRate); });
    bind("BlendMasterMeleeScale",
         [this](void* data) { *static_cast<float*>(data) *= _setting.overMeleeScale; });
    bind("BlendMasterDefenseScale",
         [this](void* data) { *static_cast<float*>(data) *= _setting.overDefenseScale; });
    // Unlike the berserk state, which sends StartHigh at once, this one goes through a child timer
    // with a delay of 0.1.
    bind("Dead", [this](void*) {
        appendChild(TTimerEvent<SendStartHigh>::Create(SendStartHigh{_hub}, 0.1f, false, nullptr, 0, false));
    });
    bind("TryAddBerserkGauge", [this](void* data) {
        auto* request = static_cast<BerserkGaugeRequest*>(data);
        request->result = gain(*_overBerserkGauge, _overBerserkGauge->max * request->rate) ? 1 : 0;
    });
    // Over-berserk can cost health: the request sets a target of 0.001, just above zero, and names
    // StartHigh as its end event.
    if (healthCostEnabled && !_setting.healthName.IsNone()) {
        CTransAmountSetting request;
        request.name = _setting.healthName;
        request.endEvent = kStartHigh;
        request.hub = _hub;
        request.target = 0.001f;
        request.speed = _setting.healthDrain;
        send("TransHealth", &request);
    }
    bind("PickupRedOrb", [this](void*) { send("AddHealth", &_redOrbRecovery); });
    _overBerserkGauge->SetReachedMinEvent(kStartHigh, true);
    // Clears the StartOverBerserkAction link that the berserk state set, so refilling the gauge
    // doesn't ask for the transformation again.
    _overBerserkGauge->ClearReachedMaxEvent();
}

bool TOverBerserkTension::SetTransformLock(bool lock) {
    if (!TTension::SetTransformLock(lock)) {
        return false;
    }
    // Only the minimum's link is switched, since the constructor leaves the maximum without one.
    relink(*_overBerserkGauge, false, kStartHigh, lock);
    return true;
}
