/*
 * Checks how the patcher's shader sets choose render states from a material code and how its two
 * tables are merged into the model shader registry. Built-in shaders are registered first, then
 * registerPatcherShaders adds its rows or takes over the set of a pair that is already there. The
 * last character of a four-character code is the type, which steers dithering, culling and
 * outlines. The sets and the registry are shared by the whole process, so what one test changes
 * stays visible to the next.
 */
#include "Common/ShaderPatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

namespace {

// Holds only before registerPatcherShaders has run in the process, since that marks the outline
// set as in use.
TEST(ShaderPatcher, SetsStartUnregisteredWithTheDitherSwitchOn) {
    ShaderPatcher::CQK7* sets[] = {&ShaderPatcher::qk7Set(), &ShaderPatcher::qk7PrezSet(),
                                   &ShaderPatcher::qk7SkinSet(), &ShaderPatcher::qk7BlendSet(),
                                   &ShaderPatcher::qk7OutlineSet()};
    for (ShaderPatcher::CQK7* set : sets) {
        EXPECT_EQ(set->ditherFlag(), 1);
        EXPECT_FALSE(set->isInUse());
        EXPECT_STREQ(set->getClassName(), "CQmd2Shader");
    }
}

// Binds a fresh set and reads the first component of the Dither constant back from the constant
// engine. The result is 0 for dithering off and 1 for on; -1 means the constant has no value.
float ditherAfterBind(std::uint8_t flag, const char (&code)[5]) {
    ShaderPatcher::CQK7 set;
    set.setDitherFlag(flag);
    set.bind(nullptr, Xellib::shaderCode(code), true);
    const auto* engine = Xellib::ConstantEngine::getInstance();
    const auto* value = static_cast<const float*>(
        engine->valueOf(engine->indexOf(Xellib::hashName("Dither"), Xellib::ConstantEngine::kFloat4)));
    return value != nullptr ? value[0] : -1.0f;
}

// The type is the last character minus '0', so 4 and 7 are the ends of the range and 3 and 8 the
// nearest values outside it.
TEST(ShaderPatcher, DitherIsOffOnlyForTypesFourToSevenWhileSwitchedOn) {
    EXPECT_EQ(ditherAfterBind(1, "MT04"), 0.0f);
    EXPECT_EQ(ditherAfterBind(1, "MT07"), 0.0f);
    EXPECT_EQ(ditherAfterBind(1, "MT03"), 1.0f);
    EXPECT_EQ(ditherAfterBind(1, "MT08"), 1.0f);
    EXPECT_EQ(ditherAfterBind(1, "MT0 "), 1.0f); // below '0' wraps to a large type
    EXPECT_EQ(ditherAfterBind(0, "MT05"), 1.0f); // a cutscene switched it off
}

} // namespace

namespace {

using Xellib::shaderCode;

TEST(ShaderPatcher, TablesRegisterAfterTheBuiltInsAndReplaceExistingPairs) {
    EXPECT_EQ(ShaderPatcher::patcherTableP1().size(), 5u);
    EXPECT_EQ(ShaderPatcher::patcherTableP2().size(), 86u);
    Xellib::registerBuiltinModelShaders();
    // A pair the framework registered first: the patcher row takes its entry over.
    Xellib::CQmd2Shader earlier;
    // earlier lives only as long as this test, and the entry stops pointing at it once the patcher
    // row has put its own set there.
    const std::int32_t qmd =
        Xellib::registerModelShader(&earlier, shaderCode("QMD0"), 0xFFFFFFFF, 0x10121, 0, {-1, -1, -1, -1});
    // Taken after the QMD0 pair is in, which is why that row is subtracted below: 5 + 86 - 1 - 4
    // gives 86 new entries.
    const std::int32_t before = Xellib::modelShaderCount();
    // Switched off so that the later check for 1 shows that registration switches it on again.
    ShaderPatcher::qk7Set().setDitherFlag(0);

    registerPatcherShaders();
    EXPECT_EQ(Xellib::modelShaderEntry(qmd)->set, &ShaderPatcher::qk7Set());
    EXPECT_EQ(Xellib::modelShaderEntry(qmd)->codeMask, 0xFFFFFFFFu) << "only the set changes";
    // 5 + 86 rows; QMD0 10121 and the five repeated outline rows of P2 keep one entry each.
    EXPECT_EQ(Xellib::modelShaderCount(), before + 5 + 86 - 1 - 4);
    EXPECT_EQ(ShaderPatcher::qk7Set().ditherFlag(), 1);
    EXPECT_TRUE(ShaderPatcher::qk7OutlineSet().isInUse());

    // Outline links resolve to the P1 rows; HRR0 names HHL0, which P1 has.
    const auto entryOf = [](const char(&code)[5], std::uint32_t mask) {
        // Looks up the index for a code and mask, then the entry at that index. The links in
        // passVariants are such indices, with -1 for none.
        return Xellib::modelShaderEntry(Xellib::findPassVariant(shaderCode(code), mask));
    };
    EXPECT_EQ(entryOf("HSK0", 0x100103FF)->passVariants[1],
              Xellib::findPassVariant(shaderCode("HSL0"), 0x103FF));
    EXPECT_EQ(entryOf("HRR0", 0x103E7)->passVariants[1],
              Xellib::findPassVariant(shaderCode("HHL0"), 0x10327));
    EXPECT_EQ(entryOf("BGG0", 0x30121)->passVariants[1], -1) << "no outline for the BGG materials";
    EXPECT_EQ(entryOf("NEF0", 0x30121)->set, &ShaderPatcher::qk7BlendSet());
    EXPECT_EQ(entryOf("NEF0", 0x30121)->blendState, 1u);
}

TEST(ShaderPatcher, TypeDigitsChooseCullingAndOutlines) {
    Xellib::RenderState::Description& p = Xellib::RenderState::getInstance()->pending();
    struct Case {
        const char code[5];
        std::int32_t cull;
        bool outline;
    };
    // Types 2, 6 and 7 give cull mode 0, while 5 and 7 get an outline. 'A' lies 17 above '0' and
    // is treated like 9: mode 2 and no outline.
    const Case cases[] = {{"BGG5", 2, true},  {"BGG2", 0, false}, {"BGG7", 0, true},
                          {"BGG6", 0, false}, {"BGGA", 2, false}, {"BGG9", 2, false}};
    ShaderPatcher::CQK7OLN& outline = ShaderPatcher::qk7OutlineSet();
    // Cleared so that an earlier registration in the same process does not affect the results.
    outline.setInUse(false);
    for (const Case& c : cases) {
        ShaderPatcher::qk7Set().setupState(shaderCode(c.code));
        EXPECT_EQ(p.cullMode, c.cull) << c.code;
        EXPECT_EQ(outline.bind(nullptr, shaderCode(c.code), false), c.outline) << c.code;
    }
    outline.setupState(shaderCode("HSL1"));
    EXPECT_EQ(p.cullMode, 1);
    // The type character is replaced by '0', so BGG materials of different types can map to one
    // shader code.
    EXPECT_EQ(ShaderPatcher::qk7Set().mapShaderId(shaderCode("BGG5")), shaderCode("BGG0"));
    // Cleared so that the 1 below must come from setupMaterial.
    p.blendEnable = 0;
    ShaderPatcher::qk7BlendSet().setupMaterial(shaderCode("NEF0"));
    EXPECT_EQ(p.blendEnable, 1);
    ShaderPatcher::qk7SkinSet().setupSampler(1);
    EXPECT_EQ(p.samplers[1].addressU, 2);
    EXPECT_EQ(p.samplers[1].filter, 0);
    ShaderPatcher::qk7SkinSet().setupSampler(6);
    EXPECT_EQ(p.samplers[6].addressU, 2);
    EXPECT_EQ(p.samplers[6].filter, 1);
}

} // namespace

namespace {

// With the game's catalogues loaded, the patcher rows whose codes no qk7 row names stay without
// shaders: HRR0 and HRL0 (the catalogue spells them HHR0 and HHL0) and P1's HHL0 10327.
TEST(ShaderPatcher, PatcherEntriesTakeTheGameCataloguesShaders) {
    TestSupport::TempDir dir{true};
    TestSupport::GraphicsDevice gpu;
    // The catalogues are written before the shader loader starts, and it starts before the two
    // registrations, so that entries can find their shaders.
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), true);
    Xellib::Shader::getInstance()->initialize();
    Xellib::registerBuiltinModelShaders();
    registerPatcherShaders();
    std::vector<std::string> missing;
    for (std::int32_t i = 0; i < Xellib::modelShaderCount(); ++i) {
        const Xellib::ModelShaderEntry* e = Xellib::modelShaderEntry(i);
        if (e->vertexShader == nullptr || e->pixelShader == nullptr) {
            char text[32];
            // A code keeps its first character in the lowest byte, so shifts of 0, 8, 16 and 24
            // restore the text. With the mask in hex the longest result is 13 characters.
            std::snprintf(text, sizeof text, "%c%c%c%c %X", char(e->code), char(e->code >> 8),
                          char(e->code >> 16), char(e->code >> 24), e->attributeMask);
            missing.emplace_back(text);
        }
    }
    const std::vector<std::string> expected = {"HHL0 10327", "HRR0 103E7", "HRR0 100103E7", "HRL0 103E7"};
    EXPECT_EQ(missing, expected);
    // Such an entry's set has nothing to bind: its materials are skipped.
    const Xellib::ModelShaderEntry* hrr =
        Xellib::modelShaderEntry(Xellib::findPassVariant(shaderCode("HRR0"), 0x103E7));
    hrr->set->setShaders(hrr->vertexShader, hrr->pixelShader);
    EXPECT_FALSE(hrr->set->bind(nullptr, shaderCode("HRR1"), false));
}

} // namespace
