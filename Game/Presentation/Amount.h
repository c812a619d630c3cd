#pragma once

#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cmath>
#include <limits>

// A bounded value with change events on its owner's hub: it clamps into [min, max] when limited,
// refuses every change while locked, and reports changes, a new maximum and reaching either limit.
// A subscribed limit event is also a command that drives the value to that limit. Owners write the
// public fields directly. An amount is changed on its owner's thread (the update thread for pawns).
template <typename Value, typename Ratio> class CAmount {
public:
    CAmount() = default;
    CAmount(const CAmount&) = delete;
    CAmount& operator=(const CAmount&) = delete;
    virtual ~CAmount() {
        reachedMinListener.RemoveAllHandlers();
        reachedMaxListener.RemoveAllHandlers();
    }

    // Returns whether the value was stored. A forced set of the current value reports the change but
    // never a limit (the old value already stood there).
    bool Set(Value x, bool force, bool notify) {
        if (locked) {
            return false;
        }
        if (limited) {
            // Written so that NaN ends at the maximum: both comparisons fail.
            const Value upper = x < max ? x : max;
            x = upper > min ? upper : min;
        }
        if (!force && x == value) {
            return false;
        }
        const Value old = value;
        value = x;
        if (owner == nullptr || !notify) {
            return true;
        }
        IEvent* hub = owner->GetParent();
        hub->Send(changedEvent, this);
        if (!reachedMinEvent.IsNone() && min >= value && old > min) {
            hub->Send(reachedMinEvent, reachedMinData);
        }
        if (!reachedMaxEvent.IsNone() && value >= max && max > old) {
            hub->Send(reachedMaxEvent, reachedMaxData);
        }
        return true;
    }

    // The value is not clamped again here: the next Set clamps.
    void SetMax(Value m) {
        max = m;
        invMax = std::fabs(m) <= std::numeric_limits<Ratio>::min() ? Ratio(0) : Ratio(1) / m;
        limited = true;
        if (owner != nullptr) {
            owner->GetParent()->Send(maxChangedEvent, this);
        }
    }

    CEventHandle* SetReachedMinEvent(const CHashWrap& name, bool subscribe) {
        ClearReachedMinEvent();
        reachedMinEvent = name;
        return subscribe ? subscribeLimit(reachedMinListener, name, &CAmount::min) : nullptr;
    }
    CEventHandle* SetReachedMaxEvent(const CHashWrap& name, bool subscribe) {
        ClearReachedMaxEvent();
        reachedMaxEvent = name;
        return subscribe ? subscribeLimit(reachedMaxListener, name, &CAmount::max) : nullptr;
    }
    void ClearReachedMinEvent() {
        reachedMinListener.RemoveAllHandlers();
        reachedMinEvent = CHashWrap();
        reachedMinData = nullptr;
    }
    void ClearReachedMaxEvent() {
        reachedMaxListener.RemoveAllHandlers();
        reachedMaxEvent = CHashWrap();
        reachedMaxData = nullptr;
    }

    Value Get() const { return value; }
    // The share of the maximum (0 for a zero maximum).
    Ratio Rate() const { return value * invMax; }

    CEventDeleter reachedMinListener;
    CEventDeleter reachedMaxListener;
    CHashWrap changedEvent;
    CHashWrap maxChangedEvent;
    CHashWrap reachedMinEvent;
    CHashWrap reachedMaxEvent;
    void* reachedMinData = nullptr;
    void* reachedMaxData = nullptr;
    IEvent* owner = nullptr;
    Value value = Value(0);
    Value min = Value(0);
    Value max = Value(0);
    Ratio invMax = Ratio(0);
    bool limited = false;
    bool locked = false;

private:
    // The handler stays bound: the value is put at the limit first, so the forced Set reports only
    // the change and never echoes the limit event.
    CEventHandle* subscribeLimit(CEventDeleter& listener, const CHashWrap& name, Value CAmount::*limit) {
        if (owner == nullptr) {
            return nullptr;
        }
        owner->AddChild(&listener);
        return listener.Bind(name, [this, limit](void*) {
            value = this->*limit;
            Set(this->*limit, true, true);
            return false;
        });
    }
};
