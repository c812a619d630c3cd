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

// Byte code by catalogue entry name ("2D_vv.cso", "2D_p.cso", ...): the pairs the sample draws with.
const std::map<std::string, std::vector<std::uint8_t>>& SampleShaderBytecodes();
// Pairs the sample never draws with: a vertex shader that places nothing (it reads only the position,
// which every vertex format has) and a pixel shader that drops every pixel. Every catalogue entry is
// then byte code a real device takes, and an unexpected draw with one shows nothing.
const std::vector<std::uint8_t>& PlaceholderVertexShader();
const std::vector<std::uint8_t>& PlaceholderPixelShader();
// The byte code of a catalogue entry: its own, else the placeholder of its stage ("_vv.cso" vertex).
std::vector<std::uint8_t> SampleShaderEntry(const std::string& entryName);

// The effect file's fixed pairs that have byte code: entry index -> (vertex, pixel).
struct EffectShaderPair {
    std::vector<std::uint8_t> vertex;
    std::vector<std::uint8_t> pixel;
};
const std::map<std::int32_t, EffectShaderPair>& SampleEffectShaders();

} // namespace TestSupport
