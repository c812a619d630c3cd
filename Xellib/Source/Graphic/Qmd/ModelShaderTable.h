#pragma once

#include <array>
#include <cstdint>

namespace Xellib {

class CQmd2Shader;

// One registered model shader set under its code and vertex attribute mask.
struct ModelShaderEntry {
    CQmd2Shader* set = nullptr;
    std::uint32_t code = 0;
    std::uint32_t codeMask = 0;
    std::uint32_t attributeMask = 0;
    void* vertexShader = nullptr;
    void* pixelShader = nullptr;
    std::uint32_t blendState = 0;
    std::array<std::int32_t, 4> passVariants{-1, -1, -1, -1};
};

constexpr int kModelShaderCapacity = 512;

// Index of the new entry; an entry with the same code and attribute mask takes the new set and keeps
// its index; -1 once the table is full. Registration must not overlap drawing (main thread).
std::int32_t registerModelShader(CQmd2Shader* set, std::uint32_t code, std::uint32_t codeMask,
                                 std::uint32_t attributeMask, std::uint32_t blendState,
                                 const std::array<std::int32_t, 4>& passVariants);
// The first entry whose masked code equals the masked link code and whose attribute mask is 0 or the
// link's; -1 for code 0 or no such entry.
std::int32_t findPassVariant(std::uint32_t code, std::uint32_t attributeMask);
void clearModelShaderTable();
std::int32_t modelShaderCount();
const ModelShaderEntry* modelShaderEntry(std::int32_t index);

} // namespace Xellib
