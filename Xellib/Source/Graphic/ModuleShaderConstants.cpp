/*
 * Hashes shader-constant names once and keeps the results, so drawing modules can name a constant
 * to the constant engine by a 32-bit number instead of hashing its text on each use.
 */
#include "Xellib/Source/Graphic/ModuleShaderConstants.h"

#include "Xellib/Source/System/HashName.h"

namespace Xellib {

namespace FontBackward::Font3DConstants {
// A const at namespace scope is internal to its file by default; the extern declarations in the
// included header are what let other files link to these.
const std::uint32_t Local = hashName("Local");
const std::uint32_t ViewProject = hashName("ViewProject");
const std::uint32_t Focus = hashName("Focus");
const std::uint32_t AmbientColor = hashName("AmbientColor");
} // namespace FontBackward::Font3DConstants

namespace Font::TextConstants {
const std::uint32_t Local = hashName("Local");
const std::uint32_t ViewProject = hashName("ViewProject");
const std::uint32_t Focus = hashName("Focus");
const std::uint32_t AmbientColor = hashName("AmbientColor");
} // namespace Font::TextConstants

namespace DeferredLightConstants {
const std::uint32_t View = hashName("View");
const std::uint32_t Project = hashName("Project");
const std::uint32_t ViewProject = hashName("ViewProject");
} // namespace DeferredLightConstants

namespace Qmd2InstanceConstants {
const std::uint32_t ViewProject = hashName("ViewProject");
const std::uint32_t Local = hashName("Local");
// Equal to Local above, because both hash the same text.
const std::uint32_t SecondLocal = hashName("Local");
} // namespace Qmd2InstanceConstants

namespace Qmd2Constants {
const std::uint32_t Bone = hashName("Bone");
} // namespace Qmd2Constants

} // namespace Xellib
