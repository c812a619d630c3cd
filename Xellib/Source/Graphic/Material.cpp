#include "Xellib/Source/Graphic/Material.h"

namespace Xellib {

void Material::setup(std::vector<Material>& set, const std::uint8_t* image, std::uint32_t size) {}

} // namespace Xellib
