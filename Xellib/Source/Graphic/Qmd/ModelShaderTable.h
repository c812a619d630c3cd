#pragma once

#include <array>
#include <cstdint>

namespace Xellib {

class CQmd2Shader;
class VsBinary;
class PsBinary;

// One registered model shader set under its code and vertex attribute mask.
struct ModelShaderEntry {
    CQmd2Shader* set = nullptr;
    std::uint32_t code = 0;
    std::uint32_t codeMask = 0;
    std::uint32_t attributeMask = 0;
    const VsBinary* vertexShader = nullptr;
    const PsBinary* pixelShader = nullptr;
    std::uint32_t blendState = 0;
    std::array<std::int32_t, 4> passVariants{-1, -1, -1, -1};
};

constexpr int kModelShaderCapacity = 512;

// The model shader table. It has no lock: registration (framework start-up, the game's boot) must not
// overlap drawing, and drawing reads it on the main thread only.

// Index of the new entry, its shaders taken from the shader registry for (code, attribute mask); an
// entry with the same code and attribute mask takes the new set and keeps its index; -1 once full.
std::int32_t registerModelShader(CQmd2Shader* set, std::uint32_t code, std::uint32_t codeMask,
                                 std::uint32_t attributeMask, std::uint32_t blendState,
                                 const std::array<std::int32_t, 4>& passVariants);
// The first entry whose masked code equals the masked link code and whose attribute mask is 0 or the
// link's; -1 for code 0 or no such entry.
std::int32_t findPassVariant(std::uint32_t code, std::uint32_t attributeMask);
// The entry for a material's code and a model's attribute mask: the first eligible entry matching the
// mask exactly (or with mask 0), else the last eligible entry whose mask is a subset of the model's
// and holds all of its bone and instance bits. -1 when none; layoutMask is the mask to lay the
// vertices out with.
std::int32_t findModelShader(std::uint32_t code, std::uint32_t modelMask, std::uint32_t& layoutMask);
void clearModelShaderTable();
std::int32_t modelShaderCount();
const ModelShaderEntry* modelShaderEntry(std::int32_t index);

} // namespace Xellib
