/*
 * Checks how the context turns character names and indexes into filled player slots. Name lists
 * read from XML give a character its index and its AI data name, and the save image's records give
 * it equipment. SetPlayerCharacter joins the two in a slot, the flow index can prescribe who
 * stands in each slot, and LoadPlayerAIData loads the script and AI file that belong to the slot.
 * The lists must be read before a slot is filled by index.
 */
#include "Game/Context/GameCom.h"

#include "Game/Pawn/PawnScript.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/NameListWriter.h"
#include "tests/Game/Script/FlowStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using TestSupport::nameListDocument;

void readNames(CNameListXmlReader& reader, const std::vector<std::uint8_t>& document) {
    reader.Walk(document.data(), static_cast<std::uint32_t>(document.size()));
}

// Entries of a repeated list are appended, not replaced: the first XmlName list holds indexes 0
// and 1, so the name in the second one lands at 2, although another list stands between them.
TEST(CNameListXmlReader, ListsOfOneNameMergeInDocumentOrder) {
    CNameListXmlReader lists;
    readNames(lists, nameListDocument({{"XmlName", {"pl00_eko", "pl01_venn"}},
                                       {"FieldName", {"bg00"}},
                                       {"XmlName", {"pl02_oru"}}}));
    EXPECT_EQ(lists.FindIndex("pl02_oru"), 2);
    EXPECT_EQ(lists.FindIndex("pl01_venn"), 1);
    EXPECT_EQ(lists.FindIndex("zk00_zmbman"), -1);
    EXPECT_STREQ(lists.GetAt(CHashWrap("FieldName"), 0), "bg00");
    // The error channel has to be on for the misses to be printed. The three lookups fail in
    // different ways, past the end, below zero and in an unknown list, and each gives nullptr and
    // one log line.
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    EXPECT_EQ(lists.GetAt(CHashWrap("FieldName"), 1), nullptr);
    EXPECT_EQ(lists.GetAt(CHashWrap("FieldName"), -1), nullptr);
    EXPECT_EQ(lists.GetAt(CHashWrap("AIDataName"), 0), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << "one line each: " << log;

    // An entry before any list has no list to go to.
    TestSupport::BinaryXmlWriter loose;
    loose.string(loose.element(loose.root(), 4), 3, "orphan");
    CNameListXmlReader refused;
    EXPECT_THROW(readNames(refused, loose.build()), std::out_of_range);
}

// The reference is bound to the stage's own context, so stage has to be declared before game.
struct PlayerCharacters : ::testing::Test {
    void SetUp() override { readNames(game.nameLists, TestSupport::heroineNameLists()); }

    FlowTest::FlowStage stage;
    CGameCom& game = stage.game;
};

TEST_F(PlayerCharacters, ASlotTakesTheCharactersNameAndRecordedEquipment) {
    EXPECT_EQ(game.FindCharacterIndex("pl01_venn"), 1);
    EXPECT_STREQ(game.GetAIDataName("pl02_oru"), "ai_oru");
    EXPECT_EQ(game.GetAIDataName("zk00_zmbman"), nullptr);
    EXPECT_STREQ(game.GetFieldNameAt(2), "bg02_castle");

    game.SetPlayerCharacter(game.player2, 1);
    EXPECT_STREQ(game.player2.characterName.GetString(), "pl01_venn");
    EXPECT_EQ(game.player2.characterIndex, 1);
    // These are words 8, 6 and 7 of character 1's record, still at their new game values of 6, 4
    // and 6.
    EXPECT_EQ(game.player2.costume, 6);
    EXPECT_EQ(game.player2.mainWeapon, 4);
    EXPECT_EQ(game.player2.subWeapon, 6);

    // Index -1 empties the slot: the name becomes "none", but the equipment is not cleared.
    game.SetPlayerCharacter(game.player2, -1);
    EXPECT_STREQ(game.player2.characterName.GetString(), "none");
    EXPECT_EQ(game.player2.characterIndex, -1);
    EXPECT_EQ(game.player2.costume, 6) << "the equipment stays";

    // Word 8 of a record is the costume. Both records change, but the refresh copies only into a
    // slot that has a character, so slot 1 takes 3 and slot 2 ignores the 9.
    game.GetPlayerRecord(0, 0)[8] = 3;
    game.GetPlayerRecord(0, 1)[8] = 9;
    game.RefreshPlayerSlots();
    EXPECT_EQ(game.player1.costume, 3);
    EXPECT_EQ(game.player2.costume, 6) << "an empty slot keeps its values";
}

// Words 9 and 10 of a script's index entry prescribe slots 1 and 2. Zero keeps the slot, 1 empties
// it, and a higher value is the character index plus 2: 3 gives character 1 and 4 gives character
// 2. The 5 would be character 3, which ends as an empty slot.
TEST(FlowPlayerCharacters, TheFlowIndexPrescribesTheSlotsCharacters) {
    struct Case {
        std::int32_t first, second;
        std::int32_t slot1, slot2;
    } cases[] = {{3, 0, 1, 2}, {1, 5, -1, -1}, {0, 4, 0, 2}, {2, 3, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        // A new stage for each row brings back the new game's character 0 in slot 1, which the row
        // with a first word of 0 expects to keep.
        FlowTest::FlowStage flow;
        TestSupport::FlowIndexWriter index;
        std::vector<std::int32_t> words(11, 0);
        words[9] = c.first;
        words[10] = c.second;
        index.script("cp03_lv00spt", "stage03", words).script("global_behavior", "global_file");
        TestSupport::FlowDataWriter data;
        flow.write(index, data, {});
        ASSERT_TRUE(flow.loadIndex());
        CGameCom& context = flow.game;
        readNames(context.nameLists, TestSupport::heroineNameLists());
        // Slot 2 is filled beforehand so that a kept slot, which reads 2, differs from an emptied
        // one, which reads -1.
        context.SetPlayerCharacter(context.player2, 2);
        context.SetFlowScriptName("cp03_lv00spt");
        context.ApplyFlowPlayerCharacters();
        EXPECT_EQ(context.player1.characterIndex, c.slot1);
        EXPECT_EQ(context.player2.characterIndex, c.slot2);
    }
}

TEST_F(PlayerCharacters, AScriptOutsideTheFlowIndexKeepsTheSlots) {
    TestSupport::FlowIndexWriter index;
    index.script("global_behavior", "global_file");
    TestSupport::FlowDataWriter data;
    stage.write(index, data, {});
    ASSERT_TRUE(stage.loadIndex());
    game.SetFlowScriptName("sm01_lv00spt");
    // Captured just to keep the output quiet; the text is dropped unchecked. The slots stay as a
    // new game sets them, character 0 and empty.
    testing::internal::CaptureStdout();
    game.ApplyFlowPlayerCharacters();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(game.player1.characterIndex, 0);
    EXPECT_EQ(game.player2.characterIndex, -1);
}

// The order of the setup matters: the files are written before the catalog requests them, the
// document pack is loaded before the file list is parsed from it, and the list is made global
// before LoadPlayerAIData looks up the AI file.
TEST(PlayerAIData, TheScriptLoadsWithItsEquipmentAndTheAIFileIsRequested) {
    TestSupport::TempDir dir{true};
    TestSupport::BinaryXmlWriter list;
    FlowTest::FlowStage::listed(list, "ai_venn", "AI/ai_venn.cat");
    TestSupport::BinaryXmlWriter pawn;
    pawn.element(pawn.root(), 0);
    TestSupport::DataPackWriter documents;
    documents.addDocument("All", "FileAccess", list.build());
    documents.addDocument("pl01_venn", "Pawn", pawn.build());
    documents.addDocument("zk00_guest", "Pawn", pawn.build());
    TestSupport::writeBytes("GameData/XmlScript.cat", documents.build());
    TestSupport::writeBytes("GameData/AI/ai_venn.cat", TestSupport::DataPackWriter().build());

    CFileCatalog catalog;
    catalog.Initialize(0x200000);
    CFileCatalog::Entry* xml = catalog.Request("XmlScript", "cat", "XmlScript.cat", true);
    ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
    CXmlReader::SetSystemDocumentPack(xml);
    CFileManager fileList;
    fileList.Parse("All", "FileAccess");
    CFileManager::SetGlobal(&fileList);

    CGameCom game;
    const std::vector<std::uint8_t> names = TestSupport::heroineNameLists();
    game.nameLists.Walk(names.data(), static_cast<std::uint32_t>(names.size()));
    std::int32_t* venn = game.GetPlayerRecord(0, 1);
    // Written before SetPlayerCharacter, which copies the record into the slot. Main weapon 5
    // selects MainWeaponB, sub weapon 7 SubWeaponB and costume 4 Costume0101.
    venn[6] = 5;
    venn[7] = 7;
    venn[8] = 4;
    game.SetPlayerCharacter(game.player2, 1);
    CPawnScript script(&catalog);
    game.LoadPlayerAIData(game.player2, script, &catalog);
    for (const char* slot : {"Costume0101", "MainWeaponB", "SubWeaponB"}) {
        EXPECT_TRUE(script.IsSlotSelected(CHashWrap(slot))) << slot;
    }
    EXPECT_FALSE(script.IsSlotSelected(CHashWrap("Costume0000")));
    EXPECT_NE(catalog.Find(CHashWrap("ai_venn")), nullptr);

    CPlayerSlot guest;
    // This name has a pawn document but no entry in the name lists, so the script has something to
    // load while no AI data name is found.
    guest.characterName = CStringHash("zk00_guest");
    CPawnScript other(&catalog);
    const std::size_t before = catalog.GetEntryCount();
    game.LoadPlayerAIData(guest, other, &catalog);
    EXPECT_EQ(catalog.GetEntryCount(), before) << "a name outside the list has no AI file";
    ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
    // Both globals point at objects local to this test, so they are cleared before those go out of
    // scope.
    CFileManager::SetGlobal(nullptr);
    CXmlReader::SetSystemDocumentPack(nullptr);
}

} // namespace
