#pragma once

#include <cstdint>

namespace Xellib {

// Forwards vibration requests of a logical pad to the unified pad. Update thread.
class VibrationPad {
public:
    virtual ~VibrationPad();

    // Strength 0 to 1; duration in 60 Hz frames, 0 or less runs until stopped.
    void start(std::int32_t pad, float strength, float duration);
    void stop(std::int32_t pad);
};

} // namespace Xellib
