#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"

namespace Xellib {

namespace {

struct Table {
    std::array<ModelShaderEntry, kModelShaderCapacity> entries{};
    std::int32_t count = 0;
};

Table& table() {
    static Table t;
    return t;
}

} // namespace

std::int32_t registerModelShader(CQmd2Shader* set, std::uint32_t code, std::uint32_t codeMask,
                                 std::uint32_t attributeMask, std::uint32_t blendState,
                                 const std::array<std::int32_t, 4>& passVariants) {
    Table& t = table();
    for (std::int32_t i = 0; i < t.count; ++i) {
        ModelShaderEntry& e = t.entries[static_cast<std::size_t>(i)];
        if (e.code == code && e.attributeMask == attributeMask) {
            e.set = set;
            return i;
        }
    }
    if (t.count >= kModelShaderCapacity) {
        return -1;
    }
    ModelShaderEntry& e = t.entries[static_cast<std::size_t>(t.count)];
    // The shader registry holds no shaders yet, so both stay null until it is built.
    e = ModelShaderEntry{set, code, codeMask, attributeMask, nullptr, nullptr, blendState, passVariants};
    return t.count++;
}

std::int32_t findPassVariant(std::uint32_t code, std::uint32_t attributeMask) {
    if (code == 0) {
        return -1;
    }
    const Table& t = table();
    for (std::int32_t i = 0; i < t.count; ++i) {
        const ModelShaderEntry& e = t.entries[static_cast<std::size_t>(i)];
        if ((e.code & e.codeMask) == (code & e.codeMask) &&
            (e.attributeMask == 0 || e.attributeMask == attributeMask)) {
            return i;
        }
    }
    return -1;
}

void clearModelShaderTable() {
    Table& t = table();
    t.entries.fill(ModelShaderEntry{});
    t.count = 0;
}

std::int32_t modelShaderCount() {
    return table().count;
}

const ModelShaderEntry* modelShaderEntry(std::int32_t index) {
    const Table& t = table();
    return index >= 0 && index < t.count ? &t.entries[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace Xellib
