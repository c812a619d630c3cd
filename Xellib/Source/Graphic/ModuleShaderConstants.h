#pragma once

#include <cstdint>

// Each drawing module keeps its own hashes of the shader-constant names it sets, computed once at
// start-up and passed as the constant's name to the constant engine.
namespace Xellib {

namespace FontBackward::Font3DConstants {
extern const std::uint32_t Local;
extern const std::uint32_t ViewProject;
extern const std::uint32_t Focus;
extern const std::uint32_t AmbientColor;
} // namespace FontBackward::Font3DConstants

namespace Font::TextConstants {
extern const std::uint32_t Local;
extern const std::uint32_t ViewProject;
extern const std::uint32_t Focus;
extern const std::uint32_t AmbientColor;
} // namespace Font::TextConstants

namespace DeferredLightConstants {
extern const std::uint32_t View;
extern const std::uint32_t Project;
extern const std::uint32_t ViewProject;
} // namespace DeferredLightConstants

namespace Qmd2InstanceConstants {
extern const std::uint32_t ViewProject;
extern const std::uint32_t Local;
// The same name held by the module's second drawing unit.
extern const std::uint32_t SecondLocal;
} // namespace Qmd2InstanceConstants

namespace Qmd2Constants {
extern const std::uint32_t Bone;
} // namespace Qmd2Constants

} // namespace Xellib
