/*
 * Turns buff events on a character's hub into child tasks, and has those tasks send their stat
 * changes back to the same hub. TBuff binds the events and keeps the ring buffs under one
 * container; a TRegen then ticks on a repeating timer, while a TPowerUp either sends a setting
 * after a short delay or stays bound to answer events. Undoing a setting is the work of the
 * TPowerUp destructor, so a buff is ended by destroying it. The sleep flag lives in the container,
 * where TBuff writes it and TRegen reads it.
 */
#include "Game/Character/Buff.h"

#include "Common/StartSettingsReader.h"
#include "Common/WorldFrameStep.h"
#include "Game/Character/InstantBuff.h"
#include "Game/Pawn/Level.h"
#include "Game/Pawn/PawnChild.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cstdlib>
#include <exception>
#include <string>

namespace {

const CHashWrap kSetMaxHealth("SetMaxHealth");

// Runs a member of the buff at each expiry of its timer.
template <typename Buff> struct BuffTick {
    Buff* buff;
    void (Buff::*tick)();
    void operator()() const { (buff->*tick)(); }
};

// The timer holds a raw pointer to the buff and hangs under it as a child, so it belongs to the
// task tree of the buff it calls. It counts by the game timer's step.
template <typename Buff> void startWorldTimer(Buff* buff, void (Buff::*tick)(), float seconds, bool repeat) {
    auto* timer =
        TTimerEvent<BuffTick<Buff>>::Create(BuffTick<Buff>{buff, tick}, seconds, repeat, nullptr, 0, false);
    timer->timeSource = &GetGameTimerDeltaTime;
    buff->appendChild(timer);
}

// Setting events a "Set..." ring buff sends 0.1 s after its start, by kind; null for the other kinds.
const char* delayedSetEvent(std::int32_t kind) {
    switch (kind) {
    case 3:
        return "SetMoveSpeedScale";
    case 6:
        return "SetBaseDownSharpnessRate";
    case 7:
        return "SetParryFrameScale";
    case 8:
        return "SetBerserkGaugeRate";
    case 9:
        return "SetCoolFrameScale";
    case 10:
        return "SetJustAvoidFrameScale";
    case 12:
        return "BlendChainTimeScale";
    case 13:
        return "SetBreakMeleeScale";
    case 14:
        return "SetStunMeleeScale";
    default:
        return nullptr;
    }
}

const char* blendEvent(std::int32_t kind) {
    switch (kind) {
    case 1:
        return "BlendMasterMeleeScale";
    case 2:
        return "BlendMasterDefenseScale";
    case 15:
        return "BlendItemDropScale";
    case 16:
        return "BlendYellowOrbScoreScale";
    default:
        return nullptr;
    }
}

void sendLevelHealth(CEvent* hub, float scale) {
    float health = 0.0f;
    // The TPowerUp destructor also comes through here, and an exception leaving a destructor would
    // end the program. Missing settings are therefore logged, and the maximum health is left as it
    // was.
    try {
        if (!LevelHealth(hub, 1000.0f, health)) {
            return;
        }
    } catch (const std::exception& error) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string((std::string("health ring refused: ") + error.what()).c_str()));
        return;
    }
    float maximum = health * scale;
    hub->Send(kSetMaxHealth, &maximum);
}

} // namespace

bool LevelHealth(CEvent* hub, float fallback, float& health) {
    // Filled in by whoever answers "GetLevelHealth"; it stays null when there is no hub or no
    // answer.
    const CLevelGroup* level = nullptr;
    if (hub != nullptr) {
        hub->Send(CHashWrap("GetLevelHealth"), &level);
    }
    if (level == nullptr) {
        return false;
    }
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const std::string& name = hashTableAt(settings->GetRoot().texts, CHashWrap("HPName"));
    const auto range = level->namedRanges.find(Xellib::hashName(name.c_str()));
    if (range == level->namedRanges.end()) {
        health = fallback;
        return true;
    }
    const LevelRange& bounds = range->second;
    // The draw runs from 0 to 0.999 in steps of 0.001: bounds of 100 and 200 with a draw of 500
    // give 150, and 199.9 is the most they can give. Each call draws anew, so the start and the
    // end of a health buff can use different base values.
    health = bounds.lower + (bounds.upper - bounds.lower) * (static_cast<float>(std::rand() % 1000) * 0.001f);
    return true;
}

TContinuousBuffBase::TContinuousBuffBase(CEvent* hub, std::int32_t kind, float value)
    : kind(kind), value(value), _hub(hub) {
    if (_hub != nullptr) {
        _hub->AddChild(&_event);
    }
}

void TContinuousBuffBase::send(const CHashWrap& name, void* data) {
    if (_hub != nullptr) {
        _hub->Send(name, data);
    }
}

// The kind decides how the buff acts: a delayed health change, healing on each hit, a bound query
// or a delayed setting. A kind that matches none of these leaves the task idle.
TPowerUp::TPowerUp(CEvent* hub, std::int32_t kind, float value) : TContinuousBuffBase(hub, kind, value) {
    if (kind == 0) {
        startWorldTimer(this, &TPowerUp::ApplyHealth, 0.1f, false);
    } else if (kind == 11) {
        if (_hub != nullptr) {
            _event.Bind(CHashWrap("HitAttack"), [this](void*) {
                // The address has to be the member's, since the constructor parameter of the same
                // name is gone by the time an attack lands.
                send(CHashWrap("RateAddHealth"), &this->value);
                return false;
            });
        }
    } else if (const char* event = blendEvent(kind)) {
        blend(event);
    } else if (const char* event = delayedSetEvent(kind)) {
        // This kind is sent as its inverse: a value of 2 goes out as 0.5. Zero and negative values
        // skip the division and go out unchanged.
        if (kind == 12 && this->value > 0.0f) {
            this->value = 1.0f / this->value;
        }
        delayedSet(event);
    }
}

TPowerUp::~TPowerUp() {
    // Sets the plain level health again, whether or not the start timer has fired yet.
    if (kind == 0 && _hub != nullptr) {
        sendLevelHealth(_hub, 1.0f);
    }
    // Only Apply sets this flag, so a buff that ends before its 0.1 s are over has nothing to set
    // back.
    if (applied != 0) {
        float normal = 1.0f;
        send(appliedEvent, &normal);
    }
}

void TPowerUp::delayedSet(const char* event) {
    _pendingEvent = CHashWrap(event);
    startWorldTimer(this, &TPowerUp::Apply, 0.1f, false);
}

// Scales the asker's number in place instead of sending anything: with a buff of 1.5, a query
// holding 2.0 comes back as 3.0. The query must carry a valid float pointer.
void TPowerUp::blend(const char* event) {
    if (_hub == nullptr) {
        return;
    }
    _event.Bind(CHashWrap(event), [this](void* data) {
        *static_cast<float*>(data) *= value;
        return false;
    });
}

void TPowerUp::Apply() {
    send(_pendingEvent, &value);
    appliedEvent = _pendingEvent;
    applied = 1;
}

void TPowerUp::ApplyHealth() {
    if (_hub != nullptr) {
        sendLevelHealth(_hub, value);
    }
}

TRegen::TRegen(CEvent* hub, std::int32_t kind, float value, float period, const TContinuousBuff* container)
    : TContinuousBuffBase(hub, kind, value), _container(container) {
    if (_hub != nullptr) {
        _hub->AddChild(&_lifeEvent);
        _lifeEvent.Bind(CHashWrap("Dead"), [this](void*) {
            dead = 1;
            return false;
        });
        _lifeEvent.Bind(CHashWrap("Revive"), [this](void*) {
            dead = 0;
            return false;
        });
    }
    startWorldTimer(this, &TRegen::Tick, period, true);
}

void TRegen::Tick() {
    // A skipped tick is not made up later. The container starts asleep, so regeneration gives
    // nothing until "EndSleep" has arrived.
    if (dead != 0 || (_container != nullptr && _container->asleep != 0)) {
        return;
    }
    send(CHashWrap(kind == 4 ? "RateAddHealth" : "RateAddEcstasy"), &value);
}

TBuff::TBuff(CEvent* hub)
    : _hub(hub), _instant(new TInstantBuff(hub)), _continuous(new TContinuousBuff(hub)) {
    appendChild(_instant);
    appendChild(_continuous);
    if (_hub == nullptr) {
        return;
    }
    _hub->AddChild(&_event);
    const auto on = [this](const char* name, auto handler) {
        // Payloads are cast unchecked, so a sender must pass the very type its event expects.
        // Results go back through the payload, as "StartInstanceBuff" does with its result field.
        _event.Bind(CHashWrap(name), [this, handler](void* data) {
            handler(*this, data);
            return false;
        });
    };
    on("StartInstanceBuff", [](TBuff& self, void* data) {
        auto* request = static_cast<InstanceBuffRequest*>(data);
        request->result = self._instant->Start(request->kind, request->value, request->seconds);
    });
    on("EndInstanceBuff",
       [](TBuff& self, void* data) { self._instant->End(*static_cast<const std::int32_t*>(data)); });
    on("StartContinuousBuff", [](TBuff& self, void* data) {
        const auto* request = static_cast<const ContinuousBuffRequest*>(data);
        self.StartContinuous(request->kind, request->value);
    });
    on("EndContinuousBuff", [](TBuff& self, void*) { self.EndContinuous(); });
    on("StartSleep", [](TBuff& self, void*) { self._continuous->asleep = 1; });
    on("EndSleep", [](TBuff& self, void*) { self._continuous->asleep = 0; });
}

void TBuff::StartContinuous(std::int32_t kind, float value) {
    if (kind == 4 || kind == 5) {
        _continuous->appendChild(new TRegen(_hub, kind, value, 1.0f, _continuous));
    } else {
        _continuous->appendChild(new TPowerUp(_hub, kind, value));
    }
    // Only the first buff after an EndContinuous announces the ring: three starts in a row send
    // one "AttachRing".
    if (_attached == 0) {
        _attached = 1;
        if (_hub != nullptr) {
            _hub->Send(CHashWrap("AttachRing"), nullptr);
        }
    }
}

void TBuff::EndContinuous() {
    if (Xellib::Task* child = _continuous->firstChild()) {
        child->killTree();
    }
    // Keeps the two ring events paired: ending when nothing was started sends no "DetachRing".
    if (_attached != 0) {
        _attached = 0;
        if (_hub != nullptr) {
            _hub->Send(CHashWrap("DetachRing"), nullptr);
        }
    }
}

TBuff* CreateBuffPart(TPawn* pawn) {
    if (pawn == nullptr) {
        return nullptr;
    }
    auto* buff = new TBuff(static_cast<CEvent*>(pawn));
    pawn->appendChild(buff);
    return buff;
}
