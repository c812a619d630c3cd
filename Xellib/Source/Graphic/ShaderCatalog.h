#pragma once

#include "Xellib/Source/Graphic/ShaderCode.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Xellib {

// The entries of a shader catalogue (a data pack whose head block lists named byte codes). Every
// offset is checked against the image: an entry whose name or byte code lies outside is dropped.
// Throws Xellib::Resource::CorruptImage when the pack or the head's tables do not fit, or the head
// carries no entry names.
struct ShaderCatalogEntry {
    std::string_view name;
    const std::uint8_t* bytecode; // null when the entry has no data
    std::uint32_t size;
};
std::vector<ShaderCatalogEntry> readShaderCatalog(const std::uint8_t* image, std::uint64_t size);

// The records of the effect shader file: kind 0 vertex, 1 pixel; other kinds are dropped, as are
// records whose byte code lies outside the file. Throws CorruptImage when the record table does not fit.
struct EffectShaderRecord {
    ShaderCode code;
    std::uint32_t kind;
    std::uint32_t variant;
    const std::uint8_t* bytecode;
    std::uint32_t size;
};
std::vector<EffectShaderRecord> readEffectShaderFile(const std::uint8_t* image, std::uint64_t size);

} // namespace Xellib
