#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Xellib {

// A typed parameter a shader reads from one of its constant buffers.
struct MaterialParameter {
    std::string name;
    std::uint64_t elementSize = 0;
    std::uint32_t count = 0;
};

// One shader of a material description, with the parameters of each of its constant-buffer slots.
// setup runs in the resource loader's create callback; it creates the shaders at once (the registry
// guards its lists) and leaves the constant lists of vertex shaders and the model shader table entries
// for the drawing thread, which takes them at the start of its next pass: both are read there without
// a lock.
class Material {
public:
    std::string name;
    std::string stage;
    std::string third;
    std::vector<std::vector<MaterialParameter>> buffers;
    const std::uint8_t* bytecode = nullptr; // into the description, which must outlive the shaders
    std::uint64_t bytecodeSize = 0;

    // Fills the set from a description and registers its constants and shaders. Throws
    // Resource::CorruptImage, registering nothing, when an offset, count or text does not fit the image.
    // Resource loader thread (or the drawing thread).
    static void setup(std::vector<Material>& set, const std::uint8_t* image, std::uint32_t size);
    // Appends the constant lists materials left for their vertex shaders and enters their codes in the
    // model shader table. Drawing thread, between passes.
    static void applyPendingRegistrations();
};

} // namespace Xellib
