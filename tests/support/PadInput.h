#pragma once

#include "Xellib/Source/Input/UnifiedPad.h"

#include <cstdint>

namespace TestSupport {

// Logical buttons of pad 0 as the screens read them.
inline constexpr std::uint32_t kPadUp = 1u << 0;
inline constexpr std::uint32_t kPadRight = 1u << 1;
inline constexpr std::uint32_t kPadDown = 1u << 2;
inline constexpr std::uint32_t kPadLeft = 1u << 3;
inline constexpr std::uint32_t kPadCancel = 1u << 4;
inline constexpr std::uint32_t kPadSquare = 1u << 6;
inline constexpr std::uint32_t kPadDecide = 1u << 7;
inline constexpr std::uint32_t kPadR1 = 1u << 8;
inline constexpr std::uint32_t kPadL1 = 1u << 9;

// Row 0 of the unified pad this frame: the buttons pressed (and repeating) now; 0 releases them.
inline void setPad(std::uint32_t buttons) {
    Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
    row.pressed = buttons;
    row.held = buttons;
    row.repeated = buttons;
}

// The buttons held down for one frame of the caller, then let go.
template <typename Frame> void pressFor(std::uint32_t buttons, Frame&& frame) {
    setPad(buttons);
    frame();
    setPad(0);
}

} // namespace TestSupport
