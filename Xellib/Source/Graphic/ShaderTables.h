#pragma once

#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"

#include <cstdint>
#include <span>

namespace Xellib {

// The built-in shader tables: which catalogue entry becomes which (code, variant), and the constant
// layout of each vertex shader. Static data, walked in order by Shader::initialize.
struct ShaderVertexRow {
    ShaderCode code;
    std::uint32_t variant;
    const char* entryName;        // stem + "_vv.cso"
    const ConstantLayout* layout; // null: the shader packs no named constants
};

struct ShaderPixelRow {
    ShaderCode code;
    std::uint32_t variant;
    const char* entryName; // stem + "_p.cso"
};

struct ShaderTable {
    const char* vertexCatalog;
    const char* pixelCatalog;
    std::span<const ShaderVertexRow> vertex;
    std::span<const ShaderPixelRow> pixel;
};

const ShaderTable& coreShaderTable();
const ShaderTable& hmkShaderTable();
const ShaderTable& skyShaderTable();
// Only used when its vertex catalogue exists.
const ShaderTable& gameShaderTable();
// The layout of every vertex shader of the effect shader file.
const ConstantLayout& effectConstantLayout();
// Layout L<number> (1-41) of the tables; null outside.
const ConstantLayout* constantLayout(int number);

} // namespace Xellib
