#include "Game/Presentation/FloatAmount.h"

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
    maximum = newMaximum;
    reciprocal = std::fabs(newMaximum) >= std::numeric_limits<float>::min() ? 1.0f / newMaximum : 0.0f;
    limited = true;
    if (owner != nullptr) {
        owner->Send(maxChangedEvent, this);
    }
}
