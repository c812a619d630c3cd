#pragma once

#include <cstdint>
#include <vector>

namespace Xellib {

// One material of a material description. Least form: until the material format is built, it records
// where its description starts.
class Material {
public:
    const std::uint8_t* description = nullptr;

    // Fills the set from a material description; the least form adds nothing.
    static void setup(std::vector<Material>& set, const std::uint8_t* image, std::uint32_t size);
};

} // namespace Xellib
