#include "SampleGame/SampleShaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "SampleGame/CutsceneContent.h"
#include "SampleGame/Writers/ShaderBytecodeWriter.h"
#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderTables.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::SignatureElement;

std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A chunk's data (after its tag and size) by tag; empty when absent.
std::vector<std::uint8_t> chunk(const std::vector<std::uint8_t>& container, const char* tag) {
    const std::uint32_t count = u32(container, 28);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = u32(container, 32 + 4 * i);
        if (std::memcmp(container.data() + at, tag, 4) == 0) {
            const std::uint32_t size = u32(container, at + 4);
            return {container.begin() + at + 8, container.begin() + at + 8 + size};
        }
    }
    return {};
}

std::vector<SignatureElement> readSignature(const std::vector<std::uint8_t>& data) {
    std::vector<SignatureElement> out;
    const std::uint32_t n = u32(data, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = 8 + 24 * i;
        SignatureElement s;
        s.semantic = reinterpret_cast<const char*>(data.data() + u32(data, e));
        s.semanticIndex = u32(data, e + 4);
        s.systemValue = u32(data, e + 8);
        s.componentType = u32(data, e + 12);
        s.reg = u32(data, e + 16);
        s.mask = data[e + 20];
        s.readWriteMask = data[e + 21];
        out.push_back(s);
    }
    return out;
}

bool storedChecksumHolds(const std::vector<std::uint8_t>& container) {
    const std::array<std::uint32_t, 4> sum = TestSupport::dxbcChecksum(container.data(), container.size());
    return std::memcmp(sum.data(), container.data() + 4, 16) == 0;
}

TEST(ShaderBytecodeWriter, Md5RoundsGiveTheKnownDigests) {
    const std::map<std::string, std::string> known = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : known) {
        const auto bytes =
            TestSupport::md5Digest(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), fromHex(digest)) << text;
    }
}

TEST(ShaderBytecodeWriter, ChecksumOfACompiledShaderMatchesTheOneItCarries) {
    // A vertex shader (return p * 2) as the system compiler made it, checksum included.
    const std::vector<std::uint8_t> compiled =
        fromHex("445842437d3f6203e49450cd74d88f536a7032dc010000007c01000004000000"
                "300000006400000098000000e00000004953474e2c0000000100000008000000"
                "20000000000000000000000003000000000000000f0f0000504f534954494f4e"
                "00ababab4f53474e2c0000000100000008000000200000000000000001000000"
                "03000000000000000f00000053565f506f736974696f6e005244454640000000"
                "000000001c000000000000001c0000000004feff000000001c000000766b6433"
                "642d73686164657220312e362028676974203165616637333134376364332900"
                "534844529400000040000100250000005f000003f21010000000000067000004"
                "f22010000000000001000000680000020200000036000005f200100000000000"
                "461e10000000000036000008f200100001000000024000000000004000000040"
                "000000400000004038000007f200100000000000460e100000000000460e1000"
                "0100000036000005f220100000000000460e1000000000003e000001");
    ASSERT_EQ(compiled.size(), 380u);
    EXPECT_TRUE(storedChecksumHolds(compiled));
    std::vector<std::uint8_t> changed = compiled;
    changed[300] ^= 1;
    EXPECT_FALSE(storedChecksumHolds(changed));
}

TEST(ShaderBytecodeWriter, ContainerAndSignatureLayout) {
    const std::vector<SignatureElement> elements = {{"POSITION", 0, 0, 3, 0, 0x7, 0x7},
                                                    {"BONEINDICES", 1, 0, 1, 1, 0xf, 0x3}};
    const std::vector<std::uint8_t> signature = TestSupport::signatureChunk(elements);
    EXPECT_EQ(signature.size() % 4, 0u);
    EXPECT_EQ(u32(signature, 4), 8u);
    const std::vector<SignatureElement> read = readSignature(signature);
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read[i].semantic, elements[i].semantic);
        EXPECT_EQ(read[i].semanticIndex, elements[i].semanticIndex);
        EXPECT_EQ(read[i].componentType, elements[i].componentType);
        EXPECT_EQ(read[i].reg, elements[i].reg);
        EXPECT_EQ(read[i].mask, elements[i].mask);
        EXPECT_EQ(read[i].readWriteMask, elements[i].readWriteMask);
    }

    // Odd-sized chunks are padded; the header's size, count and offsets point at each one.
    const std::vector<std::uint8_t> container =
        TestSupport::dxbcContainer({{"ISGN", signature}, {"ABCD", {1, 2, 3}}});
    EXPECT_EQ(std::string(container.begin(), container.begin() + 4), "DXBC");
    EXPECT_EQ(u32(container, 20), 1u);
    EXPECT_EQ(u32(container, 24), container.size());
    EXPECT_EQ(u32(container, 28), 2u);
    EXPECT_EQ(chunk(container, "ISGN"), signature);
    EXPECT_EQ(chunk(container, "ABCD"), (std::vector<std::uint8_t>{1, 2, 3, 0}));
    EXPECT_TRUE(storedChecksumHolds(container));
    EXPECT_THROW(TestSupport::dxbcContainer({{"TOOLONG", {}}}), std::invalid_argument);
}

TEST(ShaderBytecodeWriter, InstructionsEncodeAsTheRuntimeReadsThem) {
    using namespace TestSupport::Sm4;
    // mov o0.xy, v2.xyxx; a constant read at a computed register; a negated literal.
    EXPECT_EQ(encode(o(0)("xy")), (std::vector<std::uint32_t>{0x00102032, 0}));
    EXPECT_EQ(encode(v(2).s("xyxx")), (std::vector<std::uint32_t>{0x00101046, 2}));
    EXPECT_EQ(encode(cb(1, 3).s("x")), (std::vector<std::uint32_t>{0x0020800a, 1, 3}));
    EXPECT_EQ(encode(cbAt(1, 0, 'y', 2)), (std::vector<std::uint32_t>{0x06208e46, 1, 2, 0x0010001a, 0}));
    EXPECT_EQ(encode(-r(4).s("w")), (std::vector<std::uint32_t>{0x8010003a, 0x41, 4}));
    EXPECT_EQ(encode(lit(1.0f)), (std::vector<std::uint32_t>{0x00004001, 0x3f800000}));
    EXPECT_EQ(encode(tex(0)), (std::vector<std::uint32_t>{0x00107e46, 0}));
    EXPECT_EQ(encode(smp(0)), (std::vector<std::uint32_t>{0x00106000, 0}));
    EXPECT_THROW(r(0).s("q"), std::invalid_argument);
}

// The sample's shaders as the program loads them: every entry of every catalogue is a sound container
// whose vertex inputs the engine's input layout for its row supplies with the right kind of numbers (a
// real device refuses the layout otherwise); the pairs the sample draws with have their own code, and
// their pixel inputs are the vertex outputs register by register.
TEST(SampleShaders, EveryEntryIsByteCodeTheDeviceTakesAndTheDrawnPairsLink) {
    TestSupport::TempDir dir{true};
    TestSupport::GraphicsDevice gpu;
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), true, TestSupport::EffectShaderRecords(),
                                              TestSupport::SampleShaderEntry);
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    shaders->initialize();

    struct Row {
        std::uint32_t code;
        std::uint32_t variant;
    };
    std::vector<Row> rows;
    for (const Xellib::ShaderTable* table : {&Xellib::coreShaderTable(), &Xellib::hmkShaderTable(),
                                             &Xellib::skyShaderTable(), &Xellib::gameShaderTable()}) {
        for (const Xellib::ShaderVertexRow& row : table->vertex) {
            rows.push_back({row.code, row.variant});
        }
    }
    for (std::int32_t i = 0; i < Fx::fxShaderDx11::kFixedCount; ++i) {
        const Fx::ShaderPair fixed = Fx::fxShaderDx11::fixedEntry(i);
        rows.push_back({fixed.code, fixed.variant});
    }

    int drawnPairs = 0;
    for (const Row& row : rows) {
        const Xellib::VsBinary* vs = shaders->findVertex(row.code, row.variant);
        const Xellib::PsBinary* ps = shaders->findPixel(row.code, row.variant);
        ASSERT_NE(vs, nullptr);
        ASSERT_NE(ps, nullptr);
        const auto* code = static_cast<const std::uint8_t*>(vs->getBytecode());
        const std::vector<std::uint8_t> vertex(code, code + vs->getBytecodeSize());
        const std::vector<std::uint8_t>& pixel =
            static_cast<const ID3D11ShaderStandIn*>(static_cast<const void*>(ps->getShader()))->bytecode();
        const std::string what = std::to_string(row.code) + "/" + std::to_string(row.variant);
        for (const auto* container : {&vertex, &pixel}) {
            ASSERT_GT(container->size(), 32u) << what;
            EXPECT_TRUE(storedChecksumHolds(*container)) << what;
            const std::vector<std::uint8_t> program = chunk(*container, "SHDR");
            ASSERT_FALSE(program.empty()) << what;
            EXPECT_EQ(u32(program, 4) * 4, program.size()) << what;
            EXPECT_EQ(u32(program, 0) >> 16, container == &vertex ? 1u : 0u) << what;
        }

        const Xellib::Dx11Semantics* layout =
            Xellib::Dx11SemanticsManager::getInstance()->find(row.code, row.variant, row.variant);
        ASSERT_NE(layout, nullptr);
        ASSERT_NE(layout->getLayout(), nullptr);
        for (const SignatureElement& in : readSignature(chunk(vertex, "ISGN"))) {
            bool found = false;
            for (const ID3D11InputLayout::Element& e : layout->getLayout()->elements()) {
                if (e.semanticName == in.semantic && e.desc.SemanticIndex == in.semanticIndex) {
                    found = true;
                    const bool integer = e.desc.Format == DXGI_FORMAT_R8G8B8A8_UINT;
                    EXPECT_EQ(in.componentType, integer ? 1u : 3u) << what << " " << in.semantic;
                }
            }
            EXPECT_TRUE(found) << what << " reads " << in.semantic << in.semanticIndex;
        }

        if (vertex == TestSupport::PlaceholderVertexShader() ||
            pixel == TestSupport::PlaceholderPixelShader()) {
            continue;
        }
        ++drawnPairs;
        const std::vector<SignatureElement> outs = readSignature(chunk(vertex, "OSGN"));
        const std::vector<SignatureElement> ins = readSignature(chunk(pixel, "ISGN"));
        ASSERT_EQ(outs.size(), ins.size()) << what;
        for (std::size_t i = 0; i < outs.size(); ++i) {
            EXPECT_EQ(outs[i].semantic, ins[i].semantic) << what;
            EXPECT_EQ(outs[i].semanticIndex, ins[i].semanticIndex) << what;
            EXPECT_EQ(outs[i].reg, ins[i].reg) << what;
            EXPECT_EQ(outs[i].mask, ins[i].mask) << what;
        }
        EXPECT_EQ(outs.front().semantic, "SV_Position") << what;
        EXPECT_EQ(readSignature(chunk(pixel, "OSGN")).front().semantic, "SV_Target") << what;
    }
    // The twelve pairs the sample draws with (the UI's scroll row shares the UI pixel shader only).
    EXPECT_EQ(drawnPairs, 12);
}

} // namespace
