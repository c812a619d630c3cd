/*
 * Writes a pawn script with three combat elements, packs and loads it in memory, builds a pawn
 * from it, and checks that each element became a child task carrying the written values. The parts
 * are found by type among the pawn's direct children.
 */
#include "Game/Character/Armor.h"
#include "Game/Character/Berserk.h"
#include "Game/Character/Cool.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnScript.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TestSupport::PawnScriptWriter;

// Returns the first direct child of the requested type, or null if there is none; the pawn keeps
// ownership.
template <typename Part> Part* findPart(TPawn* pawn) {
    for (Xellib::Task* t = pawn->firstChild(); t != nullptr; t = t->nextSibling()) {
        if (auto* part = dynamic_cast<Part*>(t)) {
            return part;
        }
    }
    return nullptr;
}

TEST(CombatPartsBuild, BerserkArmourAndCoolElementsMakeTheirPartsOnBuild) {
    PawnScriptWriter doc;
    const auto berserk = doc.element(doc.root(), 10);
    doc.text(berserk, 0, "Berserk").text(berserk, 3, "HP").real(berserk, 15, 1.5f).real(berserk, 21, -0.5f);
    const auto armour = doc.element(doc.root(), 20);
    doc.text(armour, 0, "Armor").real(armour, 88, 2.0f);
    const auto cool = doc.element(doc.root(), 11);
    doc.text(cool, 0, "Cool").integer(cool, 60, 10);
    TestSupport::DataPackWriter writer;
    // Must be filed under the same name that Load() asks for below.
    writer.add(PawnScriptWriter::documentName("pl00_eko"), "bin", doc.build());
    const std::vector<std::uint8_t> image = writer.build();
    DataPack::Head head;
    head.load(image.data(), static_cast<std::uint32_t>(image.size()));
    CPawnScript script(nullptr);
    script.Load(head, "pl00_eko");

    TestSupport::RecordingTask stage;
    TPawn* pawn = BuildPawnFromScript(&script, CreatePawnTask(&stage, nullptr));
    const TBerserk* tension = findPart<TBerserk>(pawn);
    ASSERT_NE(tension, nullptr);
    EXPECT_STREQ(tension->GetPartName().GetString(), "Berserk");
    EXPECT_EQ(tension->setting.berserkMeleeScale, 1.5f);
    EXPECT_EQ(tension->setting.healthName, CHashWrap("HP"));
    EXPECT_EQ(tension->setting.healthDrain, -0.5f);
    const TArmor* armor = findPart<TArmor>(pawn);
    ASSERT_NE(armor, nullptr);
    EXPECT_EQ(armor->breakScale, 2.0f);
    const TCool* combo = findPart<TCool>(pawn);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->setting.rampHits, 10);
    EXPECT_EQ(combo->setting.startScale, 1.3f);
    // Destroys the pawn and its parts, so the pointers found above are dead afterwards.
    stage.destroyChildren();
}

} // namespace
