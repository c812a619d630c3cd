#include "Common/NameHashConstants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct Entry {
    const char* text;
    const CHashWrap* constant;
};

const std::vector<Entry>& allConstants() {
    static const std::vector<Entry> entries = {
#define NAME_HASH_CONSTANT(name) {#name, &NameHashConstants::name},
#include "Common/NameHashConstants.inc"
#undef NAME_HASH_CONSTANT
    };
    return entries;
}

TEST(NameHashConstants, HoldsEightHundredFortyFourDistinctTexts) {
    static_assert(NameHashConstants::kCount == 13 + 16 + 57 + 21 + 17 + 6 + 3 + 98 + 4 + 5 + 604);
    std::set<std::string> texts;
    for (const auto& e : allConstants()) {
        texts.insert(e.text);
    }
    EXPECT_EQ(texts.size(), 844u);
}

TEST(NameHashConstants, EachHoldsTheHashOfItsText) {
    std::set<std::uint32_t> hashes;
    for (const auto& e : allConstants()) {
        EXPECT_EQ(e.constant->GetHash(), Xellib::hashName(e.text)) << e.text;
        EXPECT_NE(e.constant->GetHash(), 0u) << e.text;
        hashes.insert(e.constant->GetHash());
    }
    EXPECT_EQ(hashes.size(), 844u);
}

// Set before main: read from a static initialiser of this translation unit.
const std::uint32_t noneSeenAtStartUp = NameHashConstants::None.GetHash();

TEST(NameHashConstants, AreSetBeforeMain) {
    EXPECT_EQ(noneSeenAtStartUp, 0x7184E7BAu);
    EXPECT_EQ(NameHashConstants::Default.GetHash(), 0x7428D8B3u);
}

TEST(NameHashConstants, KeepMisspelledTextsTheDataRefersTo) {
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
