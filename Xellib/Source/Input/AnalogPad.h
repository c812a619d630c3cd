#pragma once

#include <cstdint>

namespace Xellib {

// Snapshot of one logical pad's sticks (x right, y down, each in [-1, 1]).
class AnalogPad {
public:
    explicit AnalogPad(std::int32_t index);
    virtual ~AnalogPad();
    virtual float getLeftX() const;
    virtual float getLeftY() const;
    virtual float getRightX() const;
    virtual float getRightY() const;

    float leftX = 0.0f;
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
};

} // namespace Xellib
