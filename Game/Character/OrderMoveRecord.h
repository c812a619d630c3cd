#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

// The argument of "OrderMove": one frame's move wish of a character, built from a stick vector.
struct OrderMoveRecord {
    Xellib::Vector4 stick{};
    Xellib::Vector4 moveDirection{}; // world axes; its length is the stick strength
    std::int32_t directionClass = 0;
    float strength = 0.0f;
    std::uint32_t buttons = 0;
};
