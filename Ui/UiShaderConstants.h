#pragma once

#include <cstdint>

// The UI element drawing's hashes of its shader-constant names.
namespace UiBaseConstants {
extern const std::uint32_t UvOffset;
extern const std::uint32_t Color;
} // namespace UiBaseConstants
