#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

class CEvent;
class IEvent;

// Least form: a gauge value with limits, a lock and the four events it sends on its owner hub (hash
// 0: not sent); the gauge handlers that subscribe to them come with the character presentation.
// Update thread.
class CFloatAmount {
public:
    // Refused (false) while locked; clamped when limited; without force an unchanged value is false.
    // With notify and an owner: the changed event, then reached-min or reached-max when crossed.
    bool Set(float value, bool force, bool notify);
    // The maximum and its reciprocal (0 for 0 or a denormal maximum); limits on.
    void SetMax(float maximum);
    float Get() const { return value; }
    float Rate() const { return value * reciprocal; }

    float value = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float reciprocal = 0.0f;
    bool limited = false;
    bool locked = false;
    IEvent* owner = nullptr;
    CHashWrap changedEvent;
    CHashWrap maxChangedEvent;
    CHashWrap reachedMinEvent;
    CHashWrap reachedMaxEvent;
};

// Sets the event the gauge sends when it falls to its minimum (or rises to its maximum). With
// subscribe, a handler bound through events (an event object under the gauge's owner hub, which owns
// it) forces the gauge there whenever anyone sends that event: the value is written first, so the
// forced set sends the changed event but not the reached event again. Update thread.
void SetReachedMinEvent(CFloatAmount& gauge, const CHashWrap& name, bool subscribe, CEvent& events);
void SetReachedMaxEvent(CFloatAmount& gauge, const CHashWrap& name, bool subscribe, CEvent& events);
