/*
 * Runs a character's timed item buffs as child tasks and applies their effects through events on
 * its hub. TInstantBuff::Start creates a buff, whose constructor switches the effect on; update
 * then counts the time down until the task finishes. Attack and defence act by answering blend
 * queries, the other kinds by one event at the start and an opposite one from the destructor. The
 * slots only point at the child tasks, so a slot has to be cleared when its buff ends or goes.
 */
#include "Game/Character/InstantBuff.h"

#include "Common/WorldFrameStep.h"
#include "Game/Character/PawnSpeedTable.h"
#include "Game/Movie/PlayMovie.h"

#include <stdexcept>

namespace {

const CHashWrap kInstantBuff("InstantBuff");

[[noreturn]] void badSubscript() {
    throw std::out_of_range("invalid array<T, N> subscript");
}

} // namespace

TBuffBase::TBuffBase(CEvent* hub, float value, float frames, const char* remainingEvent)
    : value(value), _hub(hub) {
    if (remainingEvent != nullptr && hub != nullptr) {
        remaining.owner = hub;
        remaining.changedEvent = CHashWrap(remainingEvent);
    }
    remaining.SetMax(frames);
    remaining.Set(frames, false, false);
}

std::int32_t TBuffBase::update() {
    remaining.Set(remaining.value - GetWorldFrameStep(true), false, true);
    return remaining.value <= 0.0f ? Finished : Running;
}

void TBuffBase::bindBlend(const char* event) {
    if (_hub == nullptr) {
        return;
    }
    _hub->AddChild(&_event);
    // Multiplies in place, so several answers to one query combine: 1.5 and 2 on a query of 1 give
    // 3. The handler uses this, and the event object that holds it is a member of the same buff.
    _event.Bind(CHashWrap(event), [this](void* data) {
        *static_cast<float*>(data) *= value;
        return false;
    });
}

void TBuffBase::send(const char* name, void* data) {
    if (_hub != nullptr) {
        _hub->Send(CHashWrap(name), data);
    }
}

TAttackBuff::TAttackBuff(CEvent* hub, float value, float frames)
    : TBuffBase(hub, value, frames, "UpdateInstanceAttackBuff") {
    bindBlend("BlendMasterMeleeScale");
}

TDefenceBuff::TDefenceBuff(CEvent* hub, float value, float frames) : TBuffBase(hub, value, frames, nullptr) {
    bindBlend("BlendMasterDefenseScale");
}

TSpeedBuff::TSpeedBuff(CEvent* hub, float value, float frames) : TBuffBase(hub, value, frames, nullptr) {
    PawnSpeedEntry entry{kInstantBuff, value};
    send("AddPawnSpeed", &entry);
}

TSpeedBuff::~TSpeedBuff() {
    // The same key the constructor added its entry under.
    CHashWrap key = kInstantBuff;
    send("RemovePawnSpeed", &key);
}

TMoveSpeedBuff::TMoveSpeedBuff(CEvent* hub, float value, float frames)
    : TBuffBase(hub, value, frames, "UpdateInstanceSpeedBuff") {
    // The member, not the parameter of the same name, whose address would be dead once the
    // constructor returns.
    send("SetMoveSpeedScale", &this->value);
}

TMoveSpeedBuff::~TMoveSpeedBuff() {
    // Goes back to 1, not to whatever scale was set before the buff.
    float normal = 1.0f;
    send("SetMoveSpeedScale", &normal);
}

TInvincibleBuff::TInvincibleBuff(CEvent* hub, float, float frames)
    : TBuffBase(hub, 0.0f, frames, "UpdateInstanceInvBuff") {
    send("StartInvincibleItem");
}

TInvincibleBuff::~TInvincibleBuff() {
    send("EndInvincibleItem");
}

std::uint8_t TInstantBuff::Start(std::int32_t kind, float value, float seconds) {
    // The unsigned comparison also catches negatives: -1 becomes 4294967295.
    if (static_cast<std::uint32_t>(kind) >= static_cast<std::uint32_t>(kKinds)) {
        badSubscript();
    }
    TBuffBase*& slot = _slots[static_cast<std::size_t>(kind)];
    // A buff ended this frame is only waiting to be destroyed: a new one takes its place.
    if (slot != nullptr && slot->state() != Finished) {
        // Extends by the running buff's own full time; the value and seconds passed in are
        // ignored. With 200 of 600 frames left, 800 is asked for.
        return slot->remaining.Set(slot->remaining.value + slot->remaining.max, false, true) ? 1 : 0;
    }
    // Time is counted at 60 frames a second: 5 seconds give 300.
    const float frames = seconds * 60.0f;
    TBuffBase* buff = nullptr;
    switch (kind) {
    case 0:
        buff = new TAttackBuff(_hub, value, frames);
        break;
    case 1:
        buff = new TDefenceBuff(_hub, value, frames);
        break;
    case 2:
        buff = new TSpeedBuff(_hub, value, frames);
        break;
    case 3:
        buff = new TMoveSpeedBuff(_hub, value, frames);
        break;
    default:
        buff = new TInvincibleBuff(_hub, value, frames);
        break;
    }
    appendChild(buff);
    slot = buff;
    // Clears the slot when the buff goes, unless a newer buff of the kind took it meanwhile.
    buff->appendChild(new TTestamentTask(buff, [this, kind](Xellib::Task* gone) {
        TBuffBase*& own = _slots[static_cast<std::size_t>(kind)];
        if (own == gone) {
            own = nullptr;
        }
    }));
    return 1;
}

void TInstantBuff::End(std::int32_t kindPlusOne) {
    if (kindPlusOne == -1) {
        if (Task* child = firstChild()) {
            child->killTree();
        }
        return;
    }
    if (kindPlusOne < 1 || kindPlusOne > kKinds) {
        badSubscript();
    }
    TBuffBase*& slot = _slots[static_cast<std::size_t>(kindPlusOne - 1)];
    if (slot != nullptr) {
        // The task is only marked here, while the slot is emptied at once, so a Start in the same
        // frame creates a new buff instead of extending the ended one.
        slot->setState(Finished);
        slot = nullptr;
    }
}
