/*
 * Hashes two shader-constant names once, so later uses need no string.
 */
#include "Ui/UiShaderConstants.h"

#include "Xellib/Source/System/HashName.h"

namespace UiBaseConstants {
const std::uint32_t UvOffset = Xellib::hashName("UvOffset");
const std::uint32_t Color = Xellib::hashName("Color");
} // namespace UiBaseConstants
