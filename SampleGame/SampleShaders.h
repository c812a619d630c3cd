#pragma once
// The sample game's shaders, written with the byte-code writer: the pairs its screens, fights and post
// passes draw with. Each honours its catalogue row's constant layout (the constants packed back to back
// per slot), its vertex format and the engine's convention of matrices acting on column vectors, stored
// row by row.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// Byte code by catalogue entry name ("2D_vv.cso", "2D_p.cso", ...).
const std::map<std::string, std::vector<std::uint8_t>>& SampleShaderBytecodes();

// The effect file's fixed pairs that have byte code: entry index -> (vertex, pixel).
struct EffectShaderPair {
    std::vector<std::uint8_t> vertex;
    std::vector<std::uint8_t> pixel;
};
const std::map<std::int32_t, EffectShaderPair>& SampleEffectShaders();

} // namespace TestSupport
