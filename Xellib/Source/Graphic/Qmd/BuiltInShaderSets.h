#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Xellib {

class CQmd2Shader;

// One row of the framework's built-in shader-set tables.
struct BuiltInShaderRow {
    struct Link {
        std::uint32_t code;
        std::uint32_t attributeMask;
    };
    std::uint32_t code;
    std::uint32_t attributeMask;
    CQmd2Shader* set;
    std::uint32_t codeMask;
    std::uint32_t blendState;
    std::array<Link, 4> links; // by pass number; code 0 = none
};

struct BuiltInShaderSet {
    std::string_view className;
    CQmd2Shader* set;
};

// Registered first, without links.
std::span<const BuiltInShaderRow> builtInShaderTableA();
// Registered second, links resolved against what is registered before each row.
std::span<const BuiltInShaderRow> builtInShaderTableB();
// The framework's set objects, in class-table order.
std::span<const BuiltInShaderSet> builtInShaderSets();
// The plain set the start-up switches on without registering it.
CQmd2Shader& defaultShaderSet();
// Each link's entry among those registered so far (-1 for none or code 0).
std::array<std::int32_t, 4> resolvePassVariants(const std::array<BuiltInShaderRow::Link, 4>& links);
// Framework start-up, after the shader catalogues: empties the model shader table, enables the sets and
// registers table A, then table B with its pass variants. Main thread, before any model is drawn.
void registerBuiltinModelShaders();

} // namespace Xellib
