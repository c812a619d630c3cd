/*
 * Drives the shader registry from catalogue files on disk to shaders bound on a test D3D11 device.
 * Catalogues go into a temporary directory, initialize reads them and matches entries to table
 * rows by name, and lookups then go by code and variant. Test byte code is mostly the entry's own
 * name, so comparing bytes shows which entry a key received. Catalogues must be written before
 * initialize runs, and the registry, constant engine and layout manager are singletons. The later
 * tests skip the registry and give damaged images straight to the two catalogue readers, or check
 * the constant layouts on their own.
 */
#include "Xellib/Source/Graphic/Shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/GraphicStartupObjects.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCatalog.h"
#include "Xellib/Source/Graphic/ShaderTables.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

namespace {

using Xellib::shaderCode;
namespace D = Platform::D3D11::Testing;

// Copies by explicit length, so byte code containing zero bytes is compared whole. The shader must
// not be null; lookups that may fail are asserted first or compared as pointers.
std::string bytecodeOf(const Xellib::VsBinary* vs) {
    const auto* b = static_cast<const char*>(vs->getBytecode());
    return std::string(b, b + vs->getBytecodeSize());
}

// Replaces whatever the path held, so a test can write the full catalogue set first and then swap
// single files. The stream closes on return, which flushes the bytes before initialize opens the
// file.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs initialize with the error channel on and returns what it logged.
std::string initializeLogged() {
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    // The log is a singleton, so its channel mask is saved here and put back at the end; otherwise
    // the error-only setting would carry over into later tests.
    const std::uint32_t channels = log.channels();
    log.setChannels(Xellib::DebugLog::kChannelError);
    // Capture starts only after the channels are set and ends before they are restored, so the
    // returned text covers initialize alone. An empty string therefore means that no error was
    // logged.
    testing::internal::CaptureStdout();
    Xellib::Shader::getInstance()->initialize();
    const std::string out = testing::internal::GetCapturedStdout();
    log.setChannels(channels);
    return out;
}

// Members are built in the order written and destroyed in reverse, so the directory outlives the
// device. The registry pointer is borrowed from the singleton and never deleted here. The fixture
// loads nothing itself: each test writes its files and then initializes.
class ShaderCatalogueTest : public ::testing::Test {
protected:
    TestSupport::TempDir dir{true};
    TestSupport::GraphicsDevice gpu;
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
};

TEST(ShaderCode, FirstCharacterInTheLowByteAndKeyOfCodeAndVariant) {
    // The characters 2, D, 0, 0 are 0x32, 0x44, 0x30, 0x30; with the first in the low byte they
    // read 0x30304432.
    EXPECT_EQ(shaderCode("2D00"), 0x30304432u);
    EXPECT_EQ(shaderCode("QMD0"), 0x30444D51u);
    EXPECT_EQ(shaderCode("PECP"), 0x50434550u);
    // The code fills the high 32 bits and the variant the low 32, so two variants of one code can
    // never share a key.
    EXPECT_EQ(Xellib::shaderKey(shaderCode("2D00"), 0x10101), 0x3030443200010101ull);
}

TEST_F(ShaderCatalogueTest, EveryRowOfEveryTableRegistersItsShadersAndInputLayout) {
    // Each record holds code, kind, variant and byte code. Kind 0 becomes a vertex shader and kind
    // 1 a pixel shader, so FX00 forms a pair under one key; kind 7 registers nothing.
    const std::vector<TestSupport::EffectShaderFileRecord> effects = {
        {shaderCode("FX00"), 0, 0x10101, TestSupport::namedBytecode("fx vertex")},
        {shaderCode("FX00"), 1, 0x10101, TestSupport::namedBytecode("fx pixel")},
        {shaderCode("FX01"), 7, 0x10101, TestSupport::namedBytecode("skipped kind")},
    };
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), true, effects);
    EXPECT_EQ(initializeLogged(), "");
    EXPECT_TRUE(shaders->isInitialized());
    // The core, hmk and sky tables give 191 keys and the game table 95, which makes 286; the extra
    // one is FX00 from the effect file.
    EXPECT_EQ(shaders->vertexCount(), 286 + 1);
    EXPECT_EQ(shaders->pixelCount(), 286 + 1);

    auto* layouts = Xellib::Dx11SemanticsManager::getInstance();
    for (const Xellib::ShaderTable* table : {&Xellib::coreShaderTable(), &Xellib::hmkShaderTable(),
                                             &Xellib::skyShaderTable(), &Xellib::gameShaderTable()}) {
        // Rows that repeat a key are looked up again and must still match, so repeated rows have
        // to name the same entry.
        for (const Xellib::ShaderVertexRow& row : table->vertex) {
            const Xellib::VsBinary* vs = shaders->findVertex(row.code, row.variant);
            ASSERT_NE(vs, nullptr) << row.entryName;
            EXPECT_EQ(vs->getKey(), Xellib::shaderKey(row.code, row.variant));
            // The byte code is the entry's name, so equality shows that the row got its own entry
            // and not a neighbour's.
            EXPECT_EQ(bytecodeOf(vs), row.entryName);
            // The input layout is registered beside the shader under the same code and variant,
            // and must have been created on the device too.
            const Xellib::Dx11Semantics* s = layouts->find(row.code, row.variant, row.variant);
            ASSERT_NE(s, nullptr);
            EXPECT_NE(s->getLayout(), nullptr) << row.entryName;
        }
    }
    // A material option's shader gets its row's constant layout: L3 on the 3D batcher's shader.
    const Xellib::VsBinary* vs3d = shaders->findVertex(shaderCode("3D00"), 0x10101);
    EXPECT_EQ(vs3d->indexList(0), (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_TRUE(shaders->findVertex(shaderCode("2D00"), 0x10101)->indexList(0).empty()) << "no layout";
    // The effect file's vertex shaders carry L41: slot 4 holds TextureMatrix and Color.
    const Xellib::VsBinary* fx = shaders->findVertex(shaderCode("FX00"), 0x10101);
    EXPECT_EQ(bytecodeOf(fx), "fx vertex");
    EXPECT_EQ(fx->indexList(4), (std::vector<std::int32_t>{14, 3}));
    // FX01 occurs only in the record of kind 7, so its absence shows that the kind was skipped and
    // not taken for a vertex shader.
    EXPECT_EQ(shaders->findVertex(shaderCode("FX01"), 0x10101), nullptr);

    // Binding a table's key binds its pair.
    shaders->bind(shaderCode("PECP"), 0x10101);
    const D3D11PipelineState& bound = gpu.context()->pipeline();
    ASSERT_NE(bound.vertexShader, nullptr);
    ASSERT_NE(bound.pixelShader, nullptr);
    // The cast is valid only because the test platform's shader object keeps its byte code. It
    // goes through void pointers since the public interface offers no way to read the code back.
    const auto& vsBytes =
        static_cast<ID3D11ShaderStandIn*>(static_cast<void*>(bound.vertexShader))->bytecode();
    EXPECT_EQ(std::string(vsBytes.begin(), vsBytes.end()), "PostEffectCopy_vv.cso");
}

TEST_F(ShaderCatalogueTest, WithoutTheGameCataloguesOnlyTheirShadersAreMissing) {
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), false);
    // Absent game catalogues are no error: the log stays empty, unlike for a missing core
    // catalogue.
    EXPECT_EQ(initializeLogged(), "");
    // This is the full 286 less the 95 game keys. HBD0 belongs to the game table and is gone,
    // while SSDC comes from another table and stays.
    EXPECT_EQ(shaders->vertexCount(), 191);
    EXPECT_EQ(shaders->findVertex(shaderCode("HBD0"), 0x103e7), nullptr);
    EXPECT_NE(shaders->findVertex(shaderCode("SSDC"), 0x101), nullptr);
}

TEST_F(ShaderCatalogueTest, TheSkyTurfObjectShaderGetsItsOwnMatricesInSlot0) {
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), false);
    EXPECT_EQ(initializeLogged(), "");
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    // The buffers need their storage before commit can fill them; each slot has its own size.
    for (int i = 0; i < Xellib::ConstantEngine::kBufferCount; ++i) {
        constants->buffer(i).initialize(Xellib::ConstantEngine::kBufferSizes[i]);
    }
    // The matrix is not symmetric: 5, 6 and 7 stand in the fourth column. The byte comparison
    // below would therefore expose a transposed upload.
    const float local[16] = {2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 7, 0, 0, 0, 1};
    const float shadow[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    constants->set(Xellib::ConstantEngine::kMatrix, Xellib::hashName("Local"), local, 1);
    constants->setFloat4Constant(Xellib::hashName("ShadowAttenuationParam"), shadow);
    // The values are set by name hash before the bind. The bound shader's layout decides which
    // constants go into slot 0 and at which offset, so commit has to follow bind.
    shaders->bind(shaderCode("STO0"), 0x110121);
    constants->commit();
    ASSERT_EQ(gpu.context()->pipeline().vs.constantBuffers[0], constants->buffer(0).getBuffer());
    const std::vector<std::uint8_t> slot0 = constants->buffer(0).getBuffer()->bytes();
    ASSERT_GE(slot0.size(), 704u);
    // The Local matrix takes bytes 64 to 127, directly after the first 64 bytes of the slot.
    EXPECT_EQ(std::memcmp(slot0.data() + 64, local, 64), 0);
    // Offset 688 plus 16 bytes ends at 704, the smallest buffer size accepted above.
    EXPECT_EQ(std::memcmp(slot0.data() + 688, shadow, 16), 0) << "the last constant of the layout";
}

TEST_F(ShaderCatalogueTest, CoreRowsTakeEveryEntryOfTheirNameOthersOnlyTheFirst) {
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), false);
    // Two entries named like the core row 2D00 0x1: the first byte code wins either way, but the
    // second is tried (and answered with the known key) only for core tables.
    const std::string root = "GameData/xel_sys/Shader/";
    TestSupport::ShaderCatalogWriter core;
    core.add("2D_pos_vv.cso", TestSupport::namedBytecode("first"))
        .add("2D_pos_vv.cso", TestSupport::namedBytecode("second"));
    // Written after the built-in set, which would otherwise overwrite it. The new file holds just
    // these two entries, so other core rows find no vertex entry.
    writeFile(dir / (root + "vshader.cat"), core.build());
    TestSupport::ShaderCatalogWriter hmk;
    hmk.add("hmk_Human00_vv.cso", TestSupport::namedBytecode("first")).add("hmk_Human00_vv.cso", {});
    writeFile(dir / (root + "hmkvs.cat"), hmk.build());
    initializeLogged();
    // One creation for the core name, one for the hmk name and 87 for the untouched sky table. The
    // repeated entries add none: the core one is answered with the existing key and the hmk one is
    // not reached.
    EXPECT_EQ(D::creationCount(D::Creation::VertexShader), 1 + 1 + 87);
    EXPECT_EQ(bytecodeOf(shaders->findVertex(shaderCode("2D00"), 0x1)), "first");
    EXPECT_EQ(bytecodeOf(shaders->findVertex(shaderCode("HMN0"), 0x103e7)), "first");
}

TEST_F(ShaderCatalogueTest, DuplicateAndSharedEntriesRegisterEachKeyOnce) {
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), true);
    initializeLogged();
    // All eight colour-grading codes share one vertex entry, each with its own pixel entry.
    for (const char* code : {"CLG0", "CLG3", "CLG7"}) {
        // shaderCode takes a reference to an array of five characters, four plus the terminator.
        // The loop variable has decayed to a pointer, so the cast restores the array type; it
        // holds only for literals of exactly four characters.
        const std::uint32_t c = shaderCode(*reinterpret_cast<const char(*)[5]>(code));
        EXPECT_EQ(bytecodeOf(shaders->findVertex(c, 0x10101)), "ColorGrading_vv.cso");
    }
    // The repeated game rows (HBD0 0x103e7, HFC0 0x103ff) are 97 rows but 95 keys.
    EXPECT_EQ(Xellib::gameShaderTable().vertex.size(), 97u);
    EXPECT_EQ(Xellib::gameShaderTable().pixel.size(), 95u);
    // Shadow rows (bit 28) are keys of their own.
    EXPECT_NE(shaders->findVertex(shaderCode("QMD0"), 0x100101e1),
              shaders->findVertex(shaderCode("QMD0"), 0x101e1));
}

TEST_F(ShaderCatalogueTest, AFailedShaderCreationRegistersNothing) {
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), false);
    // The switch must be set before initialize, since that is where the shaders are created. It
    // affects vertex shaders alone, so the pixel count below stays complete.
    D::setCreationFails(D::Creation::VertexShader, true);
    initializeLogged();
    EXPECT_EQ(shaders->vertexCount(), 0);
    EXPECT_EQ(shaders->pixelCount(), 191);
    const std::uint8_t code[4] = {1, 2, 3, 4};
    // A direct call reports the failure as -1 and leaves no input layout behind, so the layout
    // manager cannot hold a layout whose shader does not exist.
    EXPECT_EQ(shaders->createVertexShader(shaderCode("2D00"), 1, code, 4, nullptr), -1);
    EXPECT_EQ(Xellib::Dx11SemanticsManager::getInstance()->find(shaderCode("2D00"), 1, 1), nullptr);
}

TEST_F(ShaderCatalogueTest, MissingOrCorruptCataloguesAreLoggedAndLeftOut) {
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), false);
    const std::string root = "GameData/xel_sys/Shader/";
    // Three kinds of damage: a file that is gone, one of three bytes and one of four zero bytes.
    // Each must be logged by name without stopping the load of the others.
    std::filesystem::remove(dir / (root + "pshader.cat"));
    writeFile(dir / (root + "hmkvs.cat"), {1, 2, 3});
    writeFile(dir / (root + "fxed.qshd"), {0, 0, 0, 0});
    const std::string log = initializeLogged();
    EXPECT_NE(log.find("cannot open GameData/xel_sys/Shader/pshader.cat"), std::string::npos) << log;
    EXPECT_NE(log.find("hmkvs.cat: corrupt"), std::string::npos) << log;
    EXPECT_NE(log.find("fxed.qshd: corrupt"), std::string::npos) << log;
    // The 191 keys split into 71 core, 33 hmk and 87 sky. The vertex side loses hmk and keeps 158;
    // the pixel side loses core and keeps 120. Vertex and pixel catalogues therefore load
    // independently.
    EXPECT_EQ(shaders->vertexCount(), 71 + 87);
    EXPECT_EQ(shaders->pixelCount(), 33 + 87);
}

TEST_F(ShaderCatalogueTest, AFullShaderArenaIsLoggedAndItsCataloguesLeftOut) {
    initializeLogged(); // no catalogues yet: the arena exists, nothing is in it
    // The reference is used again after release, where the allocator still answers but reports no
    // capacity.
    Xellib::IncrementAllocator& arena = Xellib::shaderCatalogueAllocator();
    EXPECT_EQ(arena.capacity(), 0x4000000u);
    // Leaves only about 64 bytes free, too few for a catalogue, so the next initialize has to take
    // the path for a full arena.
    arena.allocate(arena.remaining() - 64);
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), false);
    const std::string log = initializeLogged();
    EXPECT_NE(log.find("no room in the shader arena for GameData/xel_sys/Shader/vshader.cat"),
              std::string::npos)
        << log;
    EXPECT_EQ(shaders->vertexCount(), 0);
    shaders->release();
    EXPECT_EQ(arena.capacity(), 0u) << "the arena goes with the registry";
}

TEST(ShaderCatalog, TruncatedAndCorruptCataloguesAreRefusedWithoutReadingOutside) {
    TestSupport::ShaderCatalogWriter writer;
    writer.add("a_vv.cso", {1, 2, 3, 4}).add("b_vv.cso", {5, 6});
    const std::vector<std::uint8_t> good = writer.build();
    const auto entries = Xellib::readShaderCatalog(good.data(), good.size());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "b_vv.cso");
    EXPECT_EQ(entries[1].size, 2u);
    EXPECT_EQ(entries[1].bytecode[0], 5);

    const std::uint32_t head = TestSupport::ShaderCatalogWriter::kHeadOffset;
    struct Case {
        const char* what;
        // Offsets are counted from the start of the image. A patched field is given relative to
        // the head, which starts at kHeadOffset.
        std::size_t at; // byte to patch, or the size to cut to when patch is false
        std::uint32_t value;
        bool patch;
        // Damage to the catalogue as a whole throws. Damage to one entry drops that entry alone,
        // so one of the two is kept.
        bool throws;
        std::size_t kept;
    } const cases[] = {
        {"cut inside the block table", 10, 0, false, true, 0},
        {"cut inside the head", head + 12, 0, false, true, 0},
        {"entry count past the pack", head + 4, 0x40000000, true, true, 0},
        {"data offset past the pack", head + 20, 0xFFFFFFF0, true, false, 1},
        {"size past the pack", head + 28, 0x7FFFFFFF, true, false, 1},
        {"name offset past the pack", head + 36, 0x10000, true, false, 1},
        {"no names", head, 0, true, true, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = good;
        if (c.patch) {
            // Writes the value low byte first: 0x7FFFFFFF becomes FF FF FF 7F. The case at the
            // head itself changes a single byte, so the three bytes after it keep their values.
            for (int b = 0; b < 4 && (c.at != head || b == 0); ++b) {
                image[c.at + b] = static_cast<std::uint8_t>(c.value >> (8 * b));
            }
        } else {
            image.resize(c.at);
        }
        // An exact-size copy so a read past the end is seen by the sanitizer.
        std::vector<std::uint8_t> exact(image);
        if (c.throws) {
            EXPECT_THROW(Xellib::readShaderCatalog(exact.data(), exact.size()),
                         Xellib::Resource::CorruptImage)
                << c.what;
        } else {
            EXPECT_EQ(Xellib::readShaderCatalog(exact.data(), exact.size()).size(), c.kept) << c.what;
        }
    }
    // A name running to the end of the pack without its terminator (the last byte code byte is 6).
    std::vector<std::uint8_t> unterminated = good;
    // Name offsets count from the head, so size - 1 - head points at the last byte of the image. A
    // search for the terminator has to stop there, and the entry is dropped.
    const std::uint32_t last = static_cast<std::uint32_t>(unterminated.size() - 1 - head);
    for (int b = 0; b < 4; ++b) {
        unterminated[head + 36 + b] = static_cast<std::uint8_t>(last >> (8 * b));
    }
    EXPECT_EQ(Xellib::readShaderCatalog(unterminated.data(), unterminated.size()).size(), 1u);
}

TEST(ShaderCatalog, EffectShaderFileRecordsAreCheckedAgainstTheFile) {
    const auto good = TestSupport::effectShaderFile({{shaderCode("FX00"), 0, 1, {9, 9}},
                                                     {shaderCode("FX00"), 1, 1, {8}},
                                                     {shaderCode("FX00"), 2, 1, {7}}});
    const auto records = Xellib::readEffectShaderFile(good.data(), good.size());
    // The record of kind 2 is skipped without an error, and the remaining two keep their file
    // order.
    ASSERT_EQ(records.size(), 2u) << "kind 2 skipped";
    EXPECT_EQ(records[1].kind, 1u);
    EXPECT_EQ(records[1].bytecode[0], 8);

    // Twelve bytes end before offset 16, where the first record starts.
    std::vector<std::uint8_t> shortFile(good.begin(), good.begin() + 12);
    EXPECT_THROW(Xellib::readEffectShaderFile(shortFile.data(), shortFile.size()),
                 Xellib::Resource::CorruptImage);
    std::vector<std::uint8_t> manyRecords = good;
    // Byte 11 is the high byte of a little-endian 32-bit field, so this adds 0x10000000 to the
    // record count, far more than the file can hold.
    manyRecords[11] = 0x10;
    EXPECT_THROW(Xellib::readEffectShaderFile(manyRecords.data(), manyRecords.size()),
                 Xellib::Resource::CorruptImage);
    std::vector<std::uint8_t> badOffset = good;
    badOffset[16 + 12 + 3] = 0xFF; // first record's byte code far outside
    // Of three records the first is dropped for its offset and the third for its kind, which
    // leaves the pixel record. As in the other reader, a bad record does not condemn the file.
    EXPECT_EQ(Xellib::readEffectShaderFile(badOffset.data(), badOffset.size()).size(), 1u);
}

TEST(ShaderTables, EveryLayoutNamesBuiltinConstantsWithTheirPackedSizes) {
    TestSupport::GraphicsDevice gpu;
    const Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    // Adds up the raw sizes of a slot's constants without rounding to 16 bytes, which is why
    // totals such as 120 and 72 occur. It needs each constant to be known to the engine, which the
    // loop over the layouts checks first.
    auto slotBytes = [&](int layout, int slot) {
        std::uint32_t bytes = 0;
        const auto& s = Xellib::constantLayout(layout)->slots[static_cast<std::size_t>(slot)];
        for (std::uint32_t i = 0; i < s.count; ++i) {
            bytes += constants->sizeOf(constants->indexOf(s.entries[i].nameHash, s.entries[i].type));
        }
        return bytes;
    };
    for (int l = 1; l <= 41; ++l) {
        const Xellib::ConstantLayout* layout = Xellib::constantLayout(l);
        ASSERT_NE(layout, nullptr);
        for (const auto& slot : layout->slots) {
            for (std::uint32_t i = 0; i < slot.count; ++i) {
                EXPECT_GE(constants->indexOf(slot.entries[i].nameHash, slot.entries[i].type), 0) << "L" << l;
            }
        }
    }
    // Layout numbers run from 1 to 41. Zero and 42 give null and not a neighbouring layout, so a
    // caller can use null to mean that a shader has no constants.
    EXPECT_EQ(Xellib::constantLayout(0), nullptr);
    EXPECT_EQ(Xellib::constantLayout(42), nullptr);
    EXPECT_EQ(&Xellib::effectConstantLayout(), Xellib::constantLayout(41));
    struct Case {
        int layout, slot;
        std::uint32_t bytes;
    } const cases[] = {
        {1, 0, 16},     {2, 1, 32},   {3, 0, 144},  {5, 1, 16384}, {9, 2, 144},  {9, 3, 32},   {17, 0, 48},
        {22, 0, 240},   {22, 5, 120}, {25, 0, 96},  {25, 4, 72},   {31, 5, 168}, {34, 0, 704}, {37, 2, 376},
        {37, 7, 16384}, {38, 4, 160}, {41, 3, 384}, {41, 4, 144},  {36, 0, 256}, {8, 1, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slotBytes(c.layout, c.slot), c.bytes) << "L" << c.layout << " slot " << c.slot;
    }
}

} // namespace
