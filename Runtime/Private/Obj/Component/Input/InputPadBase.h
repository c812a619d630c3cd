#pragma once

#include <cstdint>

namespace XelEngine::Component {

// Least form: the virtual pad's pressed-button word, set by whoever drives the pad; the pad component
// with its sticks and edges comes with the engine's built-in components.
// Bits: 0-3 left-hand up, right, down, left; 4-7 right-hand right, up, left, down; 8 R1, 9 L1, 10 R2,
// 11 L2, 12 R3, 13 L3.
class InputPadBase {
public:
    virtual ~InputPadBase() = default;

    virtual std::uint32_t getPressedButtons() const { return _pressed; }
    void setPressedButtons(std::uint32_t bits) { _pressed = bits; }

private:
    std::uint32_t _pressed = 0;
};

} // namespace XelEngine::Component
