#pragma once

#include <cstdint>

namespace Xellib {

// Snapshot of one logical pad's button masks, built for one read on the Update thread.
class Pad {
public:
    Pad();
    explicit Pad(std::int32_t index);
    virtual ~Pad();

    // 0 XInput connected on the pad's row, else 1 DirectInput connected, else -1.
    std::int32_t getDeviceType() const;

    std::uint32_t pressed = 0;
    std::uint32_t held = 0;
    std::uint32_t repeated = 0;
    std::uint32_t released = 0;
    std::int32_t index = 0;
};

} // namespace Xellib
