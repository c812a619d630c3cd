#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstddef>

// Each constant is the hash of its own text. The hash is computed at compile time, so every constant
// is valid before any start-up code (including other modules' static tables) reads it.
namespace NameHashConstants {

#define NAME_HASH_CONSTANT(name) inline constexpr CHashWrap name{#name};
#include "Common/NameHashConstants.inc"
#undef NAME_HASH_CONSTANT

#define NAME_HASH_CONSTANT(name) +1
inline constexpr std::size_t kCount = 0
#include "Common/NameHashConstants.inc"
    ;
#undef NAME_HASH_CONSTANT

} // namespace NameHashConstants
