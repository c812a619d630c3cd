#pragma once

#include <algorithm>
#include <cstdint>

// Least form: a float amount with optional limits and a lock, counting the change notifications it
// would send; its change events come with the character presentation. Update thread.
class CAmount {
public:
    // Clamped into the limits when they are on; refused while locked; without force an unchanged value
    // changes nothing.
    void Set(float value, bool force, bool notify) {
        if (locked) {
            return;
        }
        if (limited) {
            value = std::clamp(value, minimum, maximum);
        }
        if (!force && value == _value) {
            return;
        }
        _value = value;
        if (notify) {
            ++notifications;
        }
    }
    float Get() const { return _value; }

    bool limited = false;
    float minimum = 0.0f;
    float maximum = 0.0f;
    bool locked = false;
    std::int32_t notifications = 0;

private:
    float _value = 0.0f;
};
