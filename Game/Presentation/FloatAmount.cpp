/*
 * Keeps a float within its limits and reports changes and limit crossings as events through the
 * owner; two helpers also let a named event drive the gauge to a limit.
 */
#include "Game/Presentation/FloatAmount.h"

#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/IEvent.h"

bool CFloatAmount::Set(float newValue, bool force, bool notify) {
    if (locked) {
        return false;
    }
    if (limited) {
        newValue = std::clamp(newValue, minimum, maximum);
    }
    if (!force && newValue == value) {
        return false;
    }
    const float old = value;
    value = newValue;
    if (notify && owner != nullptr) {
        owner->Send(changedEvent, this);
        // Compares against the value before the write, so a limit is reported on arrival only:
        // with minimum 0, going from 5 to 0 sends the event, a forced 0 to 0 does not.
        if (newValue <= minimum && old > minimum) {
            owner->Send(reachedMinEvent, nullptr);
        }
        if (newValue >= maximum && old < maximum) {
            owner->Send(reachedMaxEvent, nullptr);
        }
    }
    return true;
}

void CFloatAmount::SetMax(float newMaximum) {
    // The current value is not clamped here; a value of 8 under a new maximum of 5 stays 8 until
    // the next Set.
    maximum = newMaximum;
    reciprocal = std::fabs(newMaximum) >= std::numeric_limits<float>::min() ? 1.0f / newMaximum : 0.0f;
    limited = true;
    if (owner != nullptr) {
        owner->Send(maxChangedEvent, this);
    }
}

namespace {

void subscribeForcing(CFloatAmount& gauge, const CHashWrap& name, CEvent& events, bool toMaximum) {
    // The handler keeps this raw pointer, so the gauge must outlive the binding.
    CFloatAmount* target = &gauge;
    events.Bind(name, [target, toMaximum](void*) {
        target->value = toMaximum ? target->maximum : target->minimum;
        target->Set(target->value, true, true);
        return false;
    });
}

} // namespace

void SetReachedMinEvent(CFloatAmount& gauge, const CHashWrap& name, bool subscribe, CEvent& events) {
    gauge.reachedMinEvent = name;
    if (subscribe && name.GetHash() != 0) {
        subscribeForcing(gauge, name, events, false);
    }
}

void SetReachedMaxEvent(CFloatAmount& gauge, const CHashWrap& name, bool subscribe, CEvent& events) {
    gauge.reachedMaxEvent = name;
    if (subscribe && name.GetHash() != 0) {
        subscribeForcing(gauge, name, events, true);
    }
}
