#include "SampleGame/Writers/ShaderCatalogWriter.h"

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/Graphic/ShaderTables.h"

#include <fstream>
#include <set>

namespace TestSupport {

ShaderCatalogWriter& ShaderCatalogWriter::add(const std::string& name, std::vector<std::uint8_t> bytecode) {
    const auto size = static_cast<std::uint32_t>(bytecode.size());
    _entries.push_back({name, std::move(bytecode), true, size});
    return *this;
}

ShaderCatalogWriter& ShaderCatalogWriter::addWithoutData(const std::string& name, std::uint32_t size) {
    _entries.push_back({name, {}, false, size});
    return *this;
}

std::vector<std::uint8_t> ShaderCatalogWriter::build() const {
    const auto n = static_cast<std::uint32_t>(_entries.size());
    ByteWriter head;
    head.u8(_names ? 1 : 0);
    head.zeros(3);
    head.u32(n);
    head.zeros(12);
    const std::size_t offsets = head.zeros(4 * n);
    for (const Entry& e : _entries) {
        head.u32(e.size);
    }
    const std::size_t names = head.zeros(4 * n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (_names) {
            head.patchU32(names + 4 * i, static_cast<std::uint32_t>(head.cstr(_entries[i].name)));
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (_entries[i].hasData) {
            head.align(16);
            head.patchU32(offsets + 4 * i, static_cast<std::uint32_t>(head.raw(_entries[i].bytecode)));
        }
    }
    ByteWriter pack;
    pack.u32(0);
    pack.u32(1);
    pack.u32(0);
    pack.u32(kHeadOffset);
    pack.u32(static_cast<std::uint32_t>(head.size()));
    pack.u32(0); // kind 0: the head block
    pack.raw(head.bytes());
    return pack.bytes();
}

std::vector<std::uint8_t> effectShaderFile(const std::vector<EffectShaderFileRecord>& records) {
    ByteWriter out;
    out.zeros(8);
    out.u32(static_cast<std::uint32_t>(records.size()));
    out.u32(16);
    std::vector<std::size_t> offsets;
    for (const EffectShaderFileRecord& r : records) {
        out.u32(r.code);
        out.u32(r.kind);
        out.u32(r.variant);
        offsets.push_back(out.u32(0));
        out.u32(static_cast<std::uint32_t>(r.bytecode.size()));
        out.zeros(12);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        out.patchU32(offsets[i], static_cast<std::uint32_t>(out.raw(records[i].bytecode)));
    }
    return out.bytes();
}

std::vector<std::uint8_t> namedBytecode(const std::string& entryName) {
    return std::vector<std::uint8_t>(entryName.begin(), entryName.end());
}

namespace {

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <class Rows>
std::vector<std::uint8_t> catalogueOf(const Rows& rows, const ShaderBytecodeSource& bytecodeOf) {
    ShaderCatalogWriter writer;
    std::set<std::string> seen;
    for (const auto& row : rows) {
        if (seen.insert(row.entryName).second) {
            writer.add(row.entryName, bytecodeOf(row.entryName));
        }
    }
    return writer.build();
}

} // namespace

void writeBuiltinShaderCatalogues(const std::filesystem::path& root, bool withGame,
                                  const std::vector<EffectShaderFileRecord>& effects,
                                  const ShaderBytecodeSource& bytecodeOf) {
    std::vector<const Xellib::ShaderTable*> tables = {&Xellib::coreShaderTable(), &Xellib::hmkShaderTable(),
                                                      &Xellib::skyShaderTable()};
    if (withGame) {
        tables.push_back(&Xellib::gameShaderTable());
    }
    for (const Xellib::ShaderTable* table : tables) {
        writeFile(root / table->vertexCatalog, catalogueOf(table->vertex, bytecodeOf));
        writeFile(root / table->pixelCatalog, catalogueOf(table->pixel, bytecodeOf));
    }
    writeFile(root / "GameData/xel_sys/Shader/fxed.qshd", effectShaderFile(effects));
}

} // namespace TestSupport
