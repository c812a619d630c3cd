/*
 * Gives the game's model materials their own shader sets and registers which set serves which
 * material code. Two tables pair a code and attribute mask with one of five static sets;
 * registerPatcherShaders enables the sets, then hands over the tables in order. When a material is
 * bound, its set reads the type digit to choose culling and the dither constant, while the shader
 * id is mapped with that digit replaced by '0'. Derived sets override single steps, such as
 * blending, or for outlines the bind test and the culling.
 */
#include "Common/ShaderPatcher.h"

#include <array>

#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

namespace ShaderPatcher {

namespace {

using Xellib::BuiltInShaderRow;
using namespace Xellib::ModelRenderState;

// The tables and the accessors below refer to these objects, so one set is shared by all its
// materials and must live as long as the registrations.
CQK7 g_qk7;
CQK7PREZ g_qk7Prez;
CQK7SKIN g_qk7Skin;
CQK7BLEND g_qk7Blend;
CQK7OLN g_qk7Outline;

// The common base pointer lets one loop enable or reset all the sets; a new set must be listed
// here, or registerPatcherShaders does not enable it.
std::array<CQK7*, 5> allSets() {
    return {&g_qk7, &g_qk7Prez, &g_qk7Skin, &g_qk7Blend, &g_qk7Outline};
}

// The sets outlive every test case: each case starts from the sets as the program starts.
void resetShaderPatcherForTesting() {
    // Enabling is left to registerPatcherShaders; the dither switch returns to 1, its initial
    // value.
    for (CQK7* set : allSets()) {
        set->setInUse(false);
        set->setDitherFlag(1);
    }
}
const Xellib::SingletonResetRegistration g_resetShaderPatcher(&resetShaderPatcherForTesting);

// The array reference accepts exactly four characters plus the terminator, so a literal of another
// length does not compile.
constexpr std::uint32_t code(const char (&text)[5]) {
    return Xellib::shaderCode(text);
}
// The mask drops the top byte, where the fourth character sits, so the row for "BGG0" also serves
// "BGG3".
constexpr std::uint32_t kThree = 0x00FFFFFFu; // any type digit matches
// One code and mask pair for each of four passes; the rows that do link fill only index 1.
constexpr std::array<BuiltInShaderRow::Link, 4> kNoLinks{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}};

// These outline rows are the ones the second table's links name, for example HSK0 with 0x103E7
// linking to HSL0 with 0x103E7, so they are registered before any link is resolved. They have no
// links of their own.
const BuiltInShaderRow kTableP1[] = {
    {code("HSL0"), 0x103E7, &g_qk7Outline, kThree, 0, kNoLinks},
    {code("HSL0"), 0x103FF, &g_qk7Outline, kThree, 0, kNoLinks},
    {code("HSL0"), 0x107E7, &g_qk7Outline, kThree, 0, kNoLinks},
    {code("SKL0"), 0x103E7, &g_qk7Outline, kThree, 0, kNoLinks},
    {code("HHL0"), 0x10327, &g_qk7Outline, kThree, 0, kNoLinks},
};

// Pass 1 is the outline pass. HRR0 links to HHL0 and the last outline rows name HRL0: the data's own
// spelling, kept as it is.
const BuiltInShaderRow kTableP2[] = {
    {code("BGG0"), 0x30121, &g_qk7, kThree, 5, kNoLinks},
    {code("BGG0"), 0x70121, &g_qk7, kThree, 5, kNoLinks},
    {code("BGS0"), 0x30121, &g_qk7, kThree, 5, kNoLinks},
    {code("BGS0"), 0x70121, &g_qk7, kThree, 5, kNoLinks},
    {code("BMP0"), 0x30121, &g_qk7, kThree, 5, kNoLinks},
    {code("BMP0"), 0x301E1, &g_qk7, kThree, 5, kNoLinks},
    {code("FLS0"), 0x70121, &g_qk7, kThree, 5, kNoLinks},
    {code("FLS0"), 0x701E1, &g_qk7, kThree, 5, kNoLinks},
    {code("FRR0"), 0x30121, &g_qk7, kThree, 5, kNoLinks},
    {code("FRR0"), 0x70121, &g_qk7, kThree, 5, kNoLinks},
    {code("MT00"), 0x30121, &g_qk7, kThree, 5, kNoLinks},
    {code("MT00"), 0x70121, &g_qk7, kThree, 5, kNoLinks},
    {code("PBR0"), 0x301E1, &g_qk7, kThree, 5, kNoLinks},
    {code("MTC0"), 0x30121, &g_qk7, kThree, 5, kNoLinks},
    {code("MTC0"), 0x70121, &g_qk7, kThree, 5, kNoLinks},
    {code("NEO0"), 0x30121, &g_qk7, kThree, 5, kNoLinks},
    {code("NEO0"), 0x70121, &g_qk7, kThree, 5, kNoLinks},
    {code("FLW0"), 0x701E1, &g_qk7, kThree, 5, kNoLinks},
    {code("WM00"), 0x30121, &g_qk7, kThree, 5, kNoLinks},
    {code("WM00"), 0x70121, &g_qk7, kThree, 5, kNoLinks},
    {code("FLN0"), 0x30001, &g_qk7, kThree, 5, kNoLinks},
    {code("NEC0"), 0x70121, &g_qk7, kThree, 5, kNoLinks},
    {code("NEF0"), 0x30121, &g_qk7Blend, kThree, 1, kNoLinks},
    {code("BGG0"), 0x30127, &g_qk7, kThree, 5, kNoLinks},
    {code("BGG0"), 0x70127, &g_qk7, kThree, 5, kNoLinks},
    {code("BGS0"), 0x30127, &g_qk7, kThree, 5, kNoLinks},
    {code("BGS0"), 0x70127, &g_qk7, kThree, 5, kNoLinks},
    {code("BMP0"), 0x30127, &g_qk7, kThree, 5, kNoLinks},
    {code("BMP0"), 0x301E7, &g_qk7, kThree, 5, kNoLinks},
    {code("FLS0"), 0x70127, &g_qk7, kThree, 5, kNoLinks},
    {code("FLS0"), 0x701E7, &g_qk7, kThree, 5, kNoLinks},
    {code("FRR0"), 0x30127, &g_qk7, kThree, 5, kNoLinks},
    {code("FRR0"), 0x70127, &g_qk7, kThree, 5, kNoLinks},
    {code("MT00"), 0x30127, &g_qk7, kThree, 5, kNoLinks},
    {code("MT00"), 0x70127, &g_qk7, kThree, 5, kNoLinks},
    {code("PBR0"), 0x301E7, &g_qk7, kThree, 5, kNoLinks},
    {code("MTC0"), 0x30127, &g_qk7, kThree, 5, kNoLinks},
    {code("MTC0"), 0x70127, &g_qk7, kThree, 5, kNoLinks},
    {code("NEO0"), 0x30127, &g_qk7, kThree, 5, kNoLinks},
    {code("NEO0"), 0x70127, &g_qk7, kThree, 5, kNoLinks},
    {code("FLW0"), 0x701E7, &g_qk7, kThree, 5, kNoLinks},
    {code("WM00"), 0x30127, &g_qk7, kThree, 5, kNoLinks},
    {code("WM00"), 0x70127, &g_qk7, kThree, 5, kNoLinks},
    {code("FLN0"), 0x30007, &g_qk7, kThree, 5, kNoLinks},
    {code("NEC0"), 0x70127, &g_qk7, kThree, 5, kNoLinks},
    {code("NEF0"), 0x30127, &g_qk7Blend, kThree, 1, kNoLinks},
    {code("QMD0"), 0x10121, &g_qk7, kThree, 5, kNoLinks},
    {code("QMD0"), 0x10127, &g_qk7, kThree, 5, kNoLinks},
    {code("SMN0"), 0x10001, &g_qk7, kThree, 5, kNoLinks},
    {code("SMN0"), 0x10007, &g_qk7, kThree, 5, kNoLinks},
    {code("SMA0"), 0x10001, &g_qk7, kThree, 5, kNoLinks},
    {code("SMA0"), 0x10007, &g_qk7, kThree, 5, kNoLinks},
    {code("SMG0"), 0x10121, &g_qk7, kThree, 5, kNoLinks},
    {code("ZGD0"), 0x10121, &g_qk7Prez, kThree, 5, kNoLinks},
    {code("ZAD0"), 0x10001, &g_qk7Prez, kThree, 5, kNoLinks},
    {code("ZAN0"), 0x10001, &g_qk7Prez, kThree, 5, kNoLinks},
    {code("ZND0"), 0x10001, &g_qk7Prez, kThree, 5, kNoLinks},
    {code("ZNN0"), 0x10001, &g_qk7Prez, kThree, 5, kNoLinks},
    {code("ZND0"), 0x10007, &g_qk7Prez, kThree, 5, kNoLinks},
    {code("ZNN0"), 0x10007, &g_qk7Prez, kThree, 5, kNoLinks},
    {code("HSK0"), 0x103E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("HSK0"), 0x103FF, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x103FF}, {0, 0}, {0, 0}}}},
    {code("HSK0"), 0x107E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x107E7}, {0, 0}, {0, 0}}}},
    {code("HSS0"), 0x103E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("HSS0"), 0x103FF, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x103FF}, {0, 0}, {0, 0}}}},
    {code("HSS0"), 0x107E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x107E7}, {0, 0}, {0, 0}}}},
    {code("SKN0"), 0x103E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("SKL0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("HRR0"), 0x103E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HHL0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("HBD0"), 0x103E7, &g_qk7Skin, kThree, 5, {{{0, 0}, {code("HSL0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("HFC0"), 0x103FF, &g_qk7Skin, kThree, 5, {{{0, 0}, {code("HSL0"), 0x103FF}, {0, 0}, {0, 0}}}},
    {code("HSK0"), 0x100103E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("HSK0"), 0x100103FF, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x103FF}, {0, 0}, {0, 0}}}},
    {code("HSK0"), 0x100107E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x107E7}, {0, 0}, {0, 0}}}},
    {code("HSS0"), 0x100103E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("HSS0"), 0x100103FF, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x103FF}, {0, 0}, {0, 0}}}},
    {code("HSS0"), 0x100107E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HSL0"), 0x107E7}, {0, 0}, {0, 0}}}},
    {code("SKN0"), 0x100103E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("SKL0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("HRR0"), 0x100103E7, &g_qk7Skin, kThree, 0, {{{0, 0}, {code("HHL0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("HBD0"), 0x100103E7, &g_qk7Skin, kThree, 5, {{{0, 0}, {code("HSL0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("HFC0"), 0x100103FF, &g_qk7Skin, kThree, 5, {{{0, 0}, {code("HSL0"), 0x103FF}, {0, 0}, {0, 0}}}},
    {code("HSL0"), 0x103E7, &g_qk7Outline, kThree, 0, kNoLinks},
    {code("HSL0"), 0x103FF, &g_qk7Outline, kThree, 0, kNoLinks},
    {code("HSL0"), 0x107E7, &g_qk7Outline, kThree, 0, kNoLinks},
    {code("SKL0"), 0x103E7, &g_qk7Outline, kThree, 0, kNoLinks},
    {code("HRL0"), 0x103E7, &g_qk7Outline, kThree, 0, kNoLinks},
    {code("SM00"), 0x107E7, &g_qk7, kThree, 0, kNoLinks},
};

// Characters below '0' wrap to large values.
std::uint8_t typeDigit(std::uint32_t code) {
    // '5' gives 5, 'A' gives 17 and '/' gives 255, so a character outside '0' to '7' lands above 7
    // and matches none of the type tests.
    return static_cast<std::uint8_t>(Xellib::shaderOption(code) - '0');
}

} // namespace

bool CQK7::bind(const std::uint8_t* material, std::uint32_t code, bool applyStates) {
    // The base bind runs first and its result is only passed on: the dither constant is set even
    // when it returned false.
    const bool bound = CQMD::bind(material, code, applyStates);
    const std::uint8_t type = typeDigit(code);
    // With the switch on, type '5' gives 0.0 and type '2' gives 1.0; with it off, type '5' gives
    // 1.0 as well. The switch therefore only matters to the upper four types.
    const bool ditherOff = _dither != 0 && type >= 4 && type <= 7;
    const float dither[4] = {ditherOff ? 0.0f : 1.0f, 0.0f, 0.0f, 0.0f};
    // Hashed once, on the first bind, and shared by all the sets that come through here.
    static const std::uint32_t ditherHash = Xellib::hashName("Dither");
    Xellib::ConstantEngine::getInstance()->set(Xellib::ConstantEngine::kFloat4, ditherHash, dither, 1);
    return bound;
}

std::uint32_t CQK7::mapShaderId(std::uint32_t code) {
    // Types differ in state, not in shader: "HSK3" and "HSK6" both map to "HSK0".
    return Xellib::withShaderOption(code, '0');
}

void CQK7::setupState(std::uint32_t code) {
    const std::uint8_t type = typeDigit(code);
    // The unculled types are those with bit 1 set. A character outside '0' to '7' gets mode 2,
    // like type 0.
    cull(type == 2 || type == 3 || type == 6 || type == 7 ? 0 : 2, 0);
}

void CQK7::setupMaterial(std::uint32_t) {
    // CQK7PREZ, CQK7SKIN and CQK7OLN inherit this; only CQK7BLEND turns blending on.
    blending(false);
}

void CQK7SKIN::setupSampler(std::uint32_t slot) {
    skySampler(slot, true);
}

void CQK7BLEND::setupMaterial(std::uint32_t) {
    blending(true);
}

bool CQK7OLN::bind(const std::uint8_t* material, std::uint32_t code, bool applyStates) {
    const std::uint8_t type = typeDigit(code);
    // "HSL1" and "HSL7" pass, "HSL2" is refused. The test comes before the base bind, so a refused
    // material does not touch the dither constant.
    if (type > 7 || type % 2 == 0) {
        return false;
    }
    // Going through CQK7::bind keeps the dither rule, so types 5 and 7 get 0.0 while this set's
    // own switch is on.
    return CQK7::bind(material, code, applyStates);
}

void CQK7OLN::setupState(std::uint32_t) {
    // The type is ignored: types 3 and 7, unculled in CQK7, are culled here too, so that an
    // outline shows only its back faces.
    cull(1, 0);
}

// Returns the same object the tables point to, so a switch set through it takes effect on the next
// bind of this set.
CQK7& qk7Set() {
    return g_qk7;
}
CQK7PREZ& qk7PrezSet() {
    return g_qk7Prez;
}
CQK7SKIN& qk7SkinSet() {
    return g_qk7Skin;
}
CQK7BLEND& qk7BlendSet() {
    return g_qk7Blend;
}
CQK7OLN& qk7OutlineSet() {
    return g_qk7Outline;
}

// The span views a static array, so it stays valid until the program ends.
std::span<const BuiltInShaderRow> patcherTableP1() {
    return kTableP1;
}
std::span<const BuiltInShaderRow> patcherTableP2() {
    return kTableP2;
}

} // namespace ShaderPatcher

void registerPatcherShaders() {
    using namespace ShaderPatcher;
    for (CQK7* set : allSets()) {
        set->setInUse(true);
    }
    for (const Xellib::BuiltInShaderRow& row : patcherTableP1()) {
        Xellib::registerModelShader(row.set, row.code, row.codeMask, row.attributeMask, row.blendState,
                                    {-1, -1, -1, -1});
    }
    // Runs second because resolvePassVariants turns links into variants, and the linked rows come
    // from the first loop. The HSL0 and SKL0 rows stand in both tables and are registered again
    // here.
    for (const Xellib::BuiltInShaderRow& row : patcherTableP2()) {
        Xellib::registerModelShader(row.set, row.code, row.codeMask, row.attributeMask, row.blendState,
                                    Xellib::resolvePassVariants(row.links));
    }
    // The switch is a field of each set: this writes only that of g_qk7, and the other four keep
    // the 1 they were built with until their own is changed.
    g_qk7.setDitherFlag(1);
}
