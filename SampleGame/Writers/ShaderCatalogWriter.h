#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// Shader catalogues: a data pack of one block, the head block (kind 0), holding the catalogue head
// (flags, count, offsets, sizes and name offsets of the entries from the head's start), the names and
// the byte codes.
class ShaderCatalogWriter {
public:
    ShaderCatalogWriter& add(const std::string& name, std::vector<std::uint8_t> bytecode);
    // An entry whose data offset is 0 (no byte code) but whose size is given.
    ShaderCatalogWriter& addWithoutData(const std::string& name, std::uint32_t size);
    // Without names the flags byte has bit 0 clear and every name offset is 0.
    ShaderCatalogWriter& withNames(bool present) {
        _names = present;
        return *this;
    }
    std::vector<std::uint8_t> build() const;
    // Offset of the head block in the pack (the catalogue head's fields are relative to it).
    static constexpr std::uint32_t kHeadOffset = 24;

private:
    struct Entry {
        std::string name;
        std::vector<std::uint8_t> bytecode;
        bool hasData;
        std::uint32_t size;
    };
    std::vector<Entry> _entries;
    bool _names = true;
};

// The effect shader file: 8 bytes, record count, record-table offset, then 32-byte records.
struct EffectShaderFileRecord {
    std::uint32_t code;
    std::uint32_t kind;
    std::uint32_t variant;
    std::vector<std::uint8_t> bytecode;
};
std::vector<std::uint8_t> effectShaderFile(const std::vector<EffectShaderFileRecord>& records);

// Byte code that names its entry, so a created shader shows where it came from.
std::vector<std::uint8_t> namedBytecode(const std::string& entryName);

// Writes under root/GameData/xel_sys/Shader/ every catalogue of the built-in tables with one entry per
// distinct entry name (byte code from `bytecodeOf` the entry name, namedBytecode by default), plus an
// effect shader file with the given records. withGame false leaves out the game catalogues.
using ShaderBytecodeSource = std::function<std::vector<std::uint8_t>(const std::string& entryName)>;
void writeBuiltinShaderCatalogues(const std::filesystem::path& root, bool withGame,
                                  const std::vector<EffectShaderFileRecord>& effects = {},
                                  const ShaderBytecodeSource& bytecodeOf = namedBytecode);

} // namespace TestSupport
