/*
 * Keeps registered shader sets in one fixed array, in registration order, and searches it
 * linearly. An entry's index is its identity: registration returns it, pass variants store it and
 * the lookups hand it back, so entries do not move until the whole table is cleared. Order also
 * decides between overlapping entries, which makes the sequence of registrations part of the
 * result.
 */
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"

#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

namespace {

struct ModelShaderTable {
    std::array<ModelShaderEntry, kModelShaderCapacity> entries{};
    std::int32_t count = 0;
};

ModelShaderTable& table() {
    return Singleton<ModelShaderTable>::instance();
}

// The entry's own mask chooses which code bits count. With code 0x12 and mask 0xF0, 0x1F is
// accepted because both reduce to 0x10; a mask of 0 accepts any code.
bool eligible(const ModelShaderEntry& e, std::uint32_t code) {
    return (e.code & e.codeMask) == (code & e.codeMask);
}

} // namespace

std::int32_t registerModelShader(CQmd2Shader* set, std::uint32_t code, std::uint32_t codeMask,
                                 std::uint32_t attributeMask, std::uint32_t blendState,
                                 const std::array<std::int32_t, 4>& passVariants) {
    ModelShaderTable& t = table();
    for (std::int32_t i = 0; i < t.count; ++i) {
        ModelShaderEntry& e = t.entries[static_cast<std::size_t>(i)];
        if (e.code == code && e.attributeMask == attributeMask) {
            // Only the set is replaced. The code mask, blend state, shaders and pass variants stay
            // as first registered, and the new arguments for them are ignored.
            e.set = set;
            return i;
        }
    }
    // Tested after the duplicate search, so a full table can still swap the set of an existing
    // entry.
    if (t.count >= kModelShaderCapacity) {
        return -1;
    }
    Shader* shaders = Shader::getInstance();
    t.entries[static_cast<std::size_t>(t.count)] = ModelShaderEntry{set,
                                                                    code,
                                                                    codeMask,
                                                                    attributeMask,
                                                                    shaders->findVertex(code, attributeMask),
                                                                    shaders->findPixel(code, attributeMask),
                                                                    blendState,
                                                                    passVariants};
    return t.count++;
}

// Unlike findModelShader, this has no subset fallback.
std::int32_t findPassVariant(std::uint32_t code, std::uint32_t attributeMask) {
    if (code == 0) {
        return -1;
    }
    const ModelShaderTable& t = table();
    for (std::int32_t i = 0; i < t.count; ++i) {
        const ModelShaderEntry& e = t.entries[static_cast<std::size_t>(i)];
        if (eligible(e, code) && (e.attributeMask == 0 || e.attributeMask == attributeMask)) {
            return i;
        }
    }
    return -1;
}

std::int32_t findModelShader(std::uint32_t code, std::uint32_t modelMask, std::uint32_t& layoutMask) {
    const std::uint32_t required = modelMask & 0x0FF0001Eu; // bone and instance attributes
    const ModelShaderTable& t = table();
    std::int32_t candidate = -1;
    for (std::int32_t i = 0; i < t.count; ++i) {
        const ModelShaderEntry& e = t.entries[static_cast<std::size_t>(i)];
        if (!eligible(e, code)) {
            continue;
        }
        const std::uint32_t m = e.attributeMask;
        if (m == 0 || m == modelMask) {
            layoutMask = modelMask;
            return i;
        }
        // For a model mask of 0x13 the required bits are 0x12. An entry mask of 0x12 qualifies,
        // while 0x02 is a subset but lacks bit 0x10 and is passed over. The search goes on, since
        // a later exact or zero mask still wins.
        if ((m & modelMask) == m && (m & required) == required) {
            candidate = i;
        }
    }
    // When nothing matches, layoutMask keeps the caller's value.
    if (candidate >= 0) {
        layoutMask = t.entries[static_cast<std::size_t>(candidate)].attributeMask;
    }
    return candidate;
}

// Indices handed out earlier, including those stored as pass variants, stop being valid here.
void clearModelShaderTable() {
    ModelShaderTable& t = table();
    t.entries.fill(ModelShaderEntry{});
    t.count = 0;
}

std::int32_t modelShaderCount() {
    return table().count;
}

const ModelShaderEntry* modelShaderEntry(std::int32_t index) {
    const ModelShaderTable& t = table();
    return index >= 0 && index < t.count ? &t.entries[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace Xellib
