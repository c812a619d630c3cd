#include "Xellib/Source/System/Timer.h"

#include <algorithm>
#include <cmath>

bool CTimer::Update(float step) {
    if (!active || !(step > 0.0f)) {
        return true;
    }
    if (!(interval > 0.0f)) {
        fired = 1;
        return false;
    }
    if (!(step < maxStep)) {
        step = maxStep;
    }
    const float total = step + elapsed;
    // Capped before the conversion so a tiny interval cannot overflow the count.
    fired = static_cast<int>(std::min(static_cast<float>(maxFires), std::floor(total / interval)));
    elapsed = std::fmod(total, interval);
    return false;
}
