/*
 * Checks the table that maps a material code and vertex attribute mask to a shader set, its
 * shaders, blend state and pass variants, and then the render state those sets request.
 * Registration adds or updates entries and looks up their shaders; searches return an index into
 * the table plus the layout mask to use. The table, render state and shader sets are shared
 * between tests, so several tests register or clear entries before searching. Shader catalogues
 * must be loaded before registration for entries to receive their shaders.
 */
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "Xellib/Source/Graphic/Qmd/BuiltInShaderSets.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "tests/support/ModelGraphics.h"
#include "tests/support/TempDir.h"

namespace {

using Xellib::shaderCode;

// Gives null for an unknown name. The sampler and outline tests use the result without checking
// it, so the names they pass must exist.
Xellib::CQmd2Shader* setNamed(const std::string& name) {
    for (const auto& s : Xellib::builtInShaderSets()) {
        if (s.className == name) {
            return s.set;
        }
    }
    return nullptr;
}

// The layout is overwritten with a marker first, so a value left from an earlier search cannot be
// mistaken for a new result.
std::int32_t search(std::uint32_t code, std::uint32_t mask, std::uint32_t& layout) {
    layout = 0xDEAD;
    return Xellib::findModelShader(code, mask, layout);
}

TEST(ModelShaderTable, EntrySearchPrefersExactMasksThenTheLastSubsetCandidate) {
    Xellib::registerBuiltinModelShaders();
    const std::int32_t hmn = Xellib::findPassVariant(shaderCode("HMN0"), 0x103E7);
    ASSERT_GE(hmn, 0);
    std::uint32_t layout = 0;
    EXPECT_EQ(search(shaderCode("HMN5"), 0x103E7, layout), hmn) << "any option character";
    EXPECT_EQ(layout, 0x103E7u);
    // A third texture set: a subset that holds the bone bits.
    EXPECT_EQ(search(shaderCode("HMN0"), 0x143E7, layout), hmn);
    EXPECT_EQ(layout, 0x103E7u);
    // A second blend set: the entry lacks bone bits 3 and 4.
    EXPECT_EQ(search(shaderCode("HMN0"), 0x103FF, layout), -1);
    // QMD0 compares all four characters.
    EXPECT_EQ(search(shaderCode("QMD1"), 0x101E7, layout), -1);

    // Entries lacking the model's bone bits are no candidates; the later candidate wins.
    Xellib::clearModelShaderTable();
    Xellib::CQmd2Shader set;
    // The first character of a code sits in the lowest byte, so the comparison mask 0x00FFFFFF
    // ignores the fourth, the option character. A mask of ~0u compares the whole code.
    Xellib::registerModelShader(&set, shaderCode("TST0"), 0x00FFFFFF, 0x10121, 0, {-1, -1, -1, -1});
    // 0x10121 is a subset of 0x10127, but it lacks the bits 0x6 that the model has among its bone
    // bits, so it is passed over.
    EXPECT_EQ(search(shaderCode("TST0"), 0x10127, layout), -1);
    Xellib::registerModelShader(&set, shaderCode("TST0"), 0x00FFFFFF, 0x10107, 0, {-1, -1, -1, -1});
    Xellib::registerModelShader(&set, shaderCode("TST0"), 0x00FFFFFF, 0x10027, 0, {-1, -1, -1, -1});
    // Both new masks are subsets of 0x10127 and contain its low bits 0x7. Neither is an exact
    // match, so the later one, index 2, is taken.
    EXPECT_EQ(search(shaderCode("TST0"), 0x10127, layout), 2);
    EXPECT_EQ(layout, 0x10027u);
    // An entry with mask 0 matches any model at once.
    Xellib::registerModelShader(&set, shaderCode("TST0"), 0x00FFFFFF, 0, 0, {-1, -1, -1, -1});
    EXPECT_EQ(search(shaderCode("TST0"), 0x10127, layout), 3);
    EXPECT_EQ(layout, 0x10127u) << "the model's own mask";
}

TEST(ModelShaderTable, RegistrationReplacesSetsFillsShadersAndStopsWhenFull) {
    TestSupport::ModelGraphics gpu;
    gpu.shaders(shaderCode("AAA0"), 0x10121);
    gpu.shaders(shaderCode("BBB0"), 0); // answers every variant of its code
    Xellib::CQmd2Shader first;
    Xellib::CQmd2Shader second;
    // The return value is the entry's index; getting 0 here requires the table to be empty at this
    // point.
    EXPECT_EQ(Xellib::registerModelShader(&first, shaderCode("AAA0"), ~0u, 0x10121, 0, {-1, -1, -1, -1}), 0);
    EXPECT_EQ(Xellib::registerModelShader(&first, shaderCode("BBB0"), ~0u, 0x10127, 5, {-1, 0, -1, -1}), 1);
    EXPECT_EQ(Xellib::registerModelShader(&first, shaderCode("CCC0"), ~0u, 0x10127, 5, {-1, -1, -1, -1}), 2);
    // Code and mask match entry 1, so that index comes back and the count stays at 3. The blend
    // state 1 and the pass variants passed here are ignored.
    EXPECT_EQ(Xellib::registerModelShader(&second, shaderCode("BBB0"), ~0u, 0x10127, 1, {-1, -1, -1, -1}), 1);
    EXPECT_EQ(Xellib::modelShaderCount(), 3);

    const Xellib::ModelShaderEntry* a = Xellib::modelShaderEntry(0);
    ASSERT_NE(a->vertexShader, nullptr);
    // A shader key holds the code in the upper 32 bits and the variant mask in the lower 32.
    EXPECT_EQ(a->vertexShader->getKey(), (std::uint64_t{shaderCode("AAA0")} << 32) | 0x10121);
    EXPECT_NE(a->pixelShader, nullptr);
    const Xellib::ModelShaderEntry* b = Xellib::modelShaderEntry(1);
    EXPECT_EQ(b->set, &second);
    EXPECT_EQ(b->blendState, 5u) << "only the set is replaced";
    EXPECT_EQ(b->passVariants[1], 0);
    ASSERT_NE(b->vertexShader, nullptr);
    // No shader was supplied for this exact mask, so the one with variant 0 is used in its place.
    EXPECT_EQ(b->vertexShader->getVariant(), 0u);
    EXPECT_EQ(Xellib::modelShaderEntry(2)->vertexShader, nullptr) << "no catalogue had CCC0";

    // Three entries exist already, so filling starts at 3. The index doubles as the attribute mask
    // to keep each pair distinct; a repeated pair would update an entry instead of using up a
    // slot.
    for (int i = 3; i < Xellib::kModelShaderCapacity; ++i) {
        Xellib::registerModelShader(&first, shaderCode("FIL0"), ~0u, static_cast<std::uint32_t>(i), 0,
                                    {-1, -1, -1, -1});
    }
    // A full table refuses a new pair with -1 and keeps its count.
    EXPECT_EQ(Xellib::registerModelShader(&first, shaderCode("ONE0"), ~0u, 1, 0, {-1, -1, -1, -1}), -1);
    EXPECT_EQ(Xellib::modelShaderCount(), Xellib::kModelShaderCapacity);
}

TEST(ModelShaderTable, BuiltInPassVariantsResolveToEarlierEntries) {
    Xellib::registerBuiltinModelShaders();
    // The array reference accepts only four characters plus the terminator. The result is used
    // without a null check, so the code and mask must be registered.
    const auto entryOf = [](const char(&code)[5], std::uint32_t mask) {
        return Xellib::modelShaderEntry(Xellib::findPassVariant(shaderCode(code), mask));
    };
    const Xellib::ModelShaderEntry* hmn = entryOf("HMN0", 0x103E7);
    EXPECT_EQ(hmn->passVariants[0], -1);
    // Pass variants hold table indices, with -1 for a pass that has none, so they are compared
    // with a lookup of the entry they should lead to.
    EXPECT_EQ(hmn->passVariants[1], Xellib::findPassVariant(shaderCode("OLN0"), 0x10327));
    EXPECT_EQ(hmn->passVariants[2], Xellib::findPassVariant(shaderCode("ZPP0"), 0x7));
    EXPECT_EQ(hmn->passVariants[3], -1);
    // SO00 103FF names SSO0 103FF, which no row registers.
    EXPECT_EQ(entryOf("SO00", 0x103FF)->passVariants[1], -1);
}

// Render states each set leaves pending, by set and material code.
TEST(ModelShaderSets, SetupsFollowTheFamilyAndTheOptionCharacter) {
    TestSupport::ModelGraphics gpu;
    // A reference to the live description, so it shows what the setup calls below write without
    // being fetched again.
    Xellib::RenderState::Description& p = Xellib::RenderState::getInstance()->pending();
    struct Case {
        const char* set;
        const char code[5];
        std::int32_t cull, front, blendEnable, blendMode, depthEnable, depthWrite;
    };
    // In the blend columns -1 means the set left the field alone. The last character of the code
    // can change the outcome within one set: CUIX with UIB5 gives blend mode 1 with depth on,
    // while UIB2 gives mode 2 with depth off.
    const Case cases[] = {
        {"CQMD", "QMD0", 2, 0, -1, -1, 1, 1},
        {"CUI", "UI00", 2, 0, -1, -1, 0, 0},
        {"CUIX", "UIB5", 2, 0, 1, 1, 1, 1},
        {"CUIX", "UIB2", 2, 0, 1, 2, 0, 0},
        {"CSkyUi", "SUB5", 2, 0, 1, 1, 1, 0},
        {"CHMK", "BGC5", 0, 0, 0, -1, 1, 1},
        {"CHMKC", "HMN1", 2, 0, 0, -1, 1, 1},
        {"CHMKG", "GRL0", 0, 0, 0, -1, 1, 1},
        {"COLN", "OLN1", 1, 0, -1, -1, 1, 1},
        {"CSKY", "SCS0", 0, 1, -1, -1, 1, 1},
        {"CSKYMask", "SH02", 2, 0, -1, -1, 0, 0},
        {"CSkyAudience", "AUD0", 2, 0, -1, -1, 1, 1},
        {"CSkyCharaOpacity", "SO00", 2, 0, 1, 0, 1, 1},
        {"CSkyBg", "SB01", 0, 0, 0, -1, 1, 1},
        {"CSkyBg", "SB02", 2, 0, 0, -1, 1, 1},
        {"CSkyBgAdd", "SFA0", 2, 0, 1, 1, 0, 0},
        {"CSkyBgAddDepth", "SFD0", 2, 0, 1, 1, 1, 0},
        {"CSkyBgOpacity", "SOP0", 2, 0, 1, 0, 1, 0},
        {"CSkyBgTurf", "STO0", 2, 1, 0, -1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + c.code);
        Xellib::CQmd2Shader* set = setNamed(c.set);
        ASSERT_NE(set, nullptr);
        // Only the two blend fields are reset between cases. Cull, front face and depth keep the
        // previous case's values unless the set writes them.
        p.blendEnable = -1;
        p.blendMode = -1;
        const std::uint32_t code = shaderCode(c.code);
        // The expected values are the combined result of the three steps, so a later step may
        // override an earlier one.
        set->setupState(code);
        set->setupMaterial(code);
        set->setupDrawState(code);
        EXPECT_EQ(p.cullMode, c.cull);
        EXPECT_EQ(p.frontFace, c.front);
        EXPECT_EQ(p.blendEnable, c.blendEnable);
        EXPECT_EQ(p.blendMode, c.blendMode);
        EXPECT_EQ(p.depthEnable, c.depthEnable);
        EXPECT_EQ(p.depthWrite, c.depthWrite);
    }
}

TEST(ModelShaderSets, SamplersOutlinesAndShaderIds) {
    TestSupport::ModelGraphics gpu;
    const auto& samplers = Xellib::RenderState::getInstance()->pending().samplers;
    // Runs the set's setup for one slot and reads back the pending address mode. Sets share these
    // slots, so a value is good only until another set prepares the same slot.
    const auto addressOf = [&](const char* set, std::uint32_t slot) {
        setNamed(set)->setupSampler(slot);
        return samplers[slot].addressU;
    };
    EXPECT_EQ(addressOf("CQMD", 5), 0);
    EXPECT_EQ(addressOf("CHMK", 5), 2);
    EXPECT_EQ(addressOf("CHMKC", 4), 2);
    EXPECT_EQ(addressOf("CHMKW", 7), 2);
    EXPECT_EQ(addressOf("CHMKS", 3), 2);
    EXPECT_EQ(addressOf("CSKY", 1), 2);
    EXPECT_EQ(addressOf("CSKY", 4), 0);
    EXPECT_EQ(addressOf("CSKYOLN", 4), 0);
    EXPECT_EQ(addressOf("CSKYOLN", 2), 2);
    EXPECT_EQ(addressOf("CSkyChara", 1), 2);
    // Read straight after CSkyChara prepared slot 1, before another set can replace it. The same
    // set gives slot 6 filter 1, so the filter depends on the slot.
    EXPECT_EQ(samplers[1].filter, 0) << "point filtering";
    EXPECT_EQ(addressOf("CSkyChara", 6), 2);
    EXPECT_EQ(samplers[6].filter, 1);

    // CHMK folds the option character to 0, so HMN5 uses the shaders of HMN0; CQMD keeps the code
    // as it is.
    EXPECT_EQ(setNamed("CHMK")->mapShaderId(shaderCode("HMN5")), shaderCode("HMN0"));
    EXPECT_EQ(setNamed("CQMD")->mapShaderId(shaderCode("HMN5")), shaderCode("HMN5"));
    // Outline sets refuse options without an outline (switched off here: no shaders to bind).
    Xellib::CQmd2Shader* outline = setNamed("COLN");
    outline->setInUse(false);
    setNamed("CSKYOLN")->setInUse(false);
    // The refused options differ by set: COLN turns down 2 and accepts 3, while CSKYOLN turns down
    // 3 and accepts 4.
    EXPECT_FALSE(outline->bind(nullptr, shaderCode("OLN2"), false));
    EXPECT_TRUE(outline->bind(nullptr, shaderCode("OLN3"), false));
    EXPECT_FALSE(setNamed("CSKYOLN")->bind(nullptr, shaderCode("SSO3"), false));
    EXPECT_TRUE(setNamed("CSKYOLN")->bind(nullptr, shaderCode("SSO4"), false));
}

} // namespace

namespace {

// Entries whose (code, mask) no catalogue row names, as "CODE mask".
std::vector<std::string> entriesWithoutShaders() {
    std::vector<std::string> missing;
    for (std::int32_t i = 0; i < Xellib::modelShaderCount(); ++i) {
        const Xellib::ModelShaderEntry* e = Xellib::modelShaderEntry(i);
        // One missing shader of the pair is enough for the entry to be listed.
        if (e->vertexShader == nullptr || e->pixelShader == nullptr) {
            char text[32];
            // Characters are taken from the lowest byte up, the order in which the code is packed.
            // Four characters, a space, at most eight hex digits and the terminator need 14 bytes,
            // well within the buffer.
            std::snprintf(text, sizeof text, "%c%c%c%c %X", char(e->code), char(e->code >> 8),
                          char(e->code >> 16), char(e->code >> 24), e->attributeMask);
            missing.emplace_back(text);
        }
    }
    return missing;
}

TEST(ModelShaderTable, BuiltInEntriesTakeTheCataloguesShaders) {
    TestSupport::TempDir dir{true};
    TestSupport::ModelGraphics gpu;
    // The catalogues have to be on disk before the shader system initialises, and that has to
    // precede registration, because entries pick up their shaders as they are registered.
    TestSupport::writeBuiltinShaderCatalogues(dir.path(), true);
    Xellib::Shader::getInstance()->initialize();
    Xellib::registerBuiltinModelShaders();
    EXPECT_EQ(Xellib::modelShaderCount(), 18 + 129 - 4);
    // Comparing with an empty list makes a failure print the codes and masks that have no shaders.
    EXPECT_EQ(entriesWithoutShaders(), std::vector<std::string>{});
    const Xellib::ModelShaderEntry* hmn =
        Xellib::modelShaderEntry(Xellib::findPassVariant(shaderCode("HMN0"), 0x103E7));
    // Compares pointers: the entry must hold the very object the shader lookup returns, not an
    // equal one.
    EXPECT_EQ(hmn->vertexShader, Xellib::Shader::getInstance()->findVertex(shaderCode("HMN0"), 0x103E7));
}

} // namespace
