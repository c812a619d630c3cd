/*
 * Expands the shared list of names into a table and checks the constants built from it: distinct
 * texts and hashes, fixed hash values, being set before main, and spelling. The table pairs each
 * text with the address of its constant, so hashes are read from the constants themselves. The
 * literal hashes catch a change in the hash function, which a comparison with hashName would miss
 * because both sides would move together.
 */
#include "Common/NameHashConstants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Owns nothing: text is a string literal made by the preprocessor and constant points at an object
// with static lifetime, so copies of an entry stay valid.
struct Entry {
    const char* text;
    const CHashWrap* constant;
};

const std::vector<Entry>& allConstants() {
    // Built once, on the first call. Each name in the included list becomes a row such as {"None",
    // &NameHashConstants::None}, so text and constant cannot drift apart. The macro has to be
    // defined before the include and is removed straight after it.
    static const std::vector<Entry> entries = {
#define NAME_HASH_CONSTANT(name) {#name, &NameHashConstants::name},
#include "Common/NameHashConstants.inc"
#undef NAME_HASH_CONSTANT
    };
    return entries;
}

TEST(NameHashConstants, HoldsEightHundredFortyFourDistinctTextsAndHashes) {
    // The eleven group sizes add up to 844. A count that no longer matches stops the build here,
    // before the checks at run time.
    static_assert(NameHashConstants::kCount == 13 + 16 + 57 + 21 + 17 + 6 + 3 + 98 + 4 + 5 + 604);
    // Sets drop duplicates, so two different texts with one hash would leave 844 texts but 843
    // hashes, which tells a collision from a repeated name.
    std::set<std::string> texts;
    std::set<std::uint32_t> hashes;
    for (const auto& e : allConstants()) {
        texts.insert(e.text);
        hashes.insert(e.constant->GetHash());
    }
    EXPECT_EQ(texts.size(), 844u);
    EXPECT_EQ(hashes.size(), 844u);
}

// Hashes worked out apart from the code, for the first and last text of each of the eleven groups and
// the misspelled texts the data refers to.
TEST(NameHashConstants, HoldTheHashesTheDataExpects) {
    const struct {
        const char* text;
        const CHashWrap* constant;
        std::uint32_t hash;
    } cases[] = {
        {"None", &NameHashConstants::None, 0x7184E7BAu},
        {"All", &NameHashConstants::All, 0xFE525076u},
        {"touch_boss", &NameHashConstants::touch_boss, 0x74EA5ED9u},
        {"effect_texture", &NameHashConstants::effect_texture, 0x8F8C5C19u},
        {"cat", &NameHashConstants::cat, 0x635924E3u},
        {"qcm", &NameHashConstants::qcm, 0x2AA699BFu},
        {"qdemopkg", &NameHashConstants::qdemopkg, 0x971606CAu},
        {"Root", &NameHashConstants::Root, 0x18E01E2Eu},
        {"RenderTimingBar", &NameHashConstants::RenderTimingBar, 0x621754AFu},
        {"FaicalFusionFrame", &NameHashConstants::FaicalFusionFrame, 0x126D29FAu},
        {"ido", &NameHashConstants::ido, 0x99DC9C9Cu},
        {"TrigerEvent", &NameHashConstants::TrigerEvent, 0x903DFF2Cu},
        {"NoneEmotion", &NameHashConstants::NoneEmotion, 0xD956442Cu},
        {"Unique5Emotion", &NameHashConstants::Unique5Emotion, 0x8FC7708Fu},
        {"Effect2D_Oneshot", &NameHashConstants::Effect2D_Oneshot, 0x9C62937Cu},
        {"DemoFadeReset", &NameHashConstants::DemoFadeReset, 0xF0324F7Au},
        {"playBGM", &NameHashConstants::playBGM, 0x20D72D2Eu},
        {"Player", &NameHashConstants::Player, 0xF82E3DEDu},
        {"Corpse", &NameHashConstants::Corpse, 0xE8FAC4E6u},
        {"Sphere", &NameHashConstants::Sphere, 0x35CE210Fu},
        {"Box", &NameHashConstants::Box, 0xCDE36991u},
        {"FootstepsSoil", &NameHashConstants::FootstepsSoil, 0xDBEEDF47u},
        {"LoafersLandingWater", &NameHashConstants::LoafersLandingWater, 0x78EAE1DBu},
        {"LargeZombieFallDownRubble", &NameHashConstants::LargeZombieFallDownRubble, 0x606FB3FEu},
        {"Tension", &NameHashConstants::Tension, 0x1AE56005u},
        {"Kickup", &NameHashConstants::Kickup, 0x48B88C2Du},
        {"Easy", &NameHashConstants::Easy, 0x47767DE2u},
        {"Berserk", &NameHashConstants::Berserk, 0x3DE7D285u},
        {"StartDemo", &NameHashConstants::StartDemo, 0xFF2B5694u},
        {"ResizeWindowPostEffect", &NameHashConstants::ResizeWindowPostEffect, 0xF4E08779u},
        {"SetReverbPower", &NameHashConstants::SetReverbPower, 0x3A6D61BBu},
        {"XmlName", &NameHashConstants::XmlName, 0xE26011B2u},
        {"NewGroupe", &NameHashConstants::NewGroupe, 0xB9E00600u},
        {"SurvialStart", &NameHashConstants::SurvialStart, 0xB5566A40u},
        {"OnSmParkJamp01", &NameHashConstants::OnSmParkJamp01, 0x747A0847u},
        {"UpdateOutlineChaoseRange", &NameHashConstants::UpdateOutlineChaoseRange, 0x448A52A7u},
        {"IsOpenCheatMenu", &NameHashConstants::IsOpenCheatMenu, 0x2003C50Du},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.constant->GetHash(), c.hash) << c.text;
    }
}

// Set before main: read from a static initialiser of this translation unit.
const std::uint32_t noneSeenAtStartUp = NameHashConstants::None.GetHash();

// noneSeenAtStartUp took its copy during static initialisation. Were None filled in later than
// that, the copy would keep the earlier value and differ from the literal here.
TEST(NameHashConstants, AreSetBeforeMain) {
    EXPECT_EQ(noneSeenAtStartUp, 0x7184E7BAu);
    EXPECT_EQ(NameHashConstants::Default.GetHash(), 0x7428D8B3u);
}

TEST(NameHashConstants, KeepMisspelledTextsTheDataRefersTo) {
    // Correcting an identifier in the list would break the build at its row here. Hashing a
    // corrected text under the old identifier would compile but fail the comparison with hashName.
    const std::pair<const CHashWrap*, const char*> cases[] = {
        {&NameHashConstants::FaicalFusionFrame, "FaicalFusionFrame"},
        {&NameHashConstants::TrigerEvent, "TrigerEvent"},
        {&NameHashConstants::StartGoddessRevovery, "StartGoddessRevovery"},
        {&NameHashConstants::NewGroupe, "NewGroupe"},
        {&NameHashConstants::SurvialStart, "SurvialStart"},
        {&NameHashConstants::playBGM, "playBGM"},
        {&NameHashConstants::ido, "ido"},
        {&NameHashConstants::LargeZombieFallDownRubble, "LargeZombieFallDownRubble"},
    };
    for (const auto& [constant, text] : cases) {
        EXPECT_EQ(constant->GetHash(), Xellib::hashName(text)) << text;
    }
}

} // namespace
