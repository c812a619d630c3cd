/*
 * Builds a small compiled skill document and a set of script variables in a temporary folder,
 * loads them through the real file catalog, and checks what CSkillCommand answers. The fixture's
 * load() joins the steps: variables are bound first, the document pack is published through
 * CXmlReader, then Load() reads the records and ReadWeaponNewFlags() applies the saved words. The
 * tests then look at three sides: look-ups by level, the marks a level-up leaves, and the marks
 * restored from saved flags.
 */
#include "Ui/Pause/SkillCommand.h"

#include "Game/Context/GameCom.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The position in this array is the weapon slot: heroine * 2 for the main weapon, plus 1 for the
// sub weapon. load() indexes it by slot, so the order matters.
constexpr const char* kFlags[] = {"NewFlagEkoMain", "NewFlagEkoSub",  "NewFlagVennMain",
                                  "NewFlagVennSub", "NewFlagOruMain", "NewFlagOruSub"};

// heroine, weapon slot, command index, opening level, name key.
using Command = std::tuple<int, int, int, int, const char*>;

class SkillCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kFlags) {
            variables.region("sys_var").i32(name, 0);
        }
    }
    // The pack pointer is static and refers to an entry of xmlCatalog, a fixture member, so it is
    // cleared before the members are destroyed.
    void TearDown() override { CXmlReader::SetSystemDocumentPack(nullptr); }

    // Loads the list from a "Skill"/"CommandText" document of the commands, with the new-flag words.
    void load(const std::vector<Command>& commands, const std::vector<std::uint32_t>& flags = {}) {
        // A list shorter than six leaves the remaining words at the zeros SetUp() wrote; one
        // longer than six would index past kFlags.
        for (std::size_t slot = 0; slot < flags.size(); ++slot) {
            variables.region("sys_var").i32(kFlags[slot], static_cast<std::int32_t>(flags[slot]));
        }
        // Binding follows the writes above so that the game sees the flag words. ASSERT_TRUE needs
        // a function returning void, which is why load() returns nothing.
        ASSERT_TRUE(variables.bind(game, variableCatalog));
        TestSupport::BinaryXmlWriter document;
        // The first command holds the others as children: records follow document order, depth first.
        TestSupport::BinaryXmlWriter::NodeId parent = document.root();
        for (const auto& [heroine, slot, command, level, key] : commands) {
            const auto node = document.element(parent, 0);
            // Fields 1 to 5 carry the tuple in its own order, the name key last.
            document.integer(node, 1, heroine).integer(node, 2, slot).integer(node, 3, command);
            document.integer(node, 4, level).string(node, 5, key);
            if (parent == document.root()) {
                parent = node;
            }
        }
        TestSupport::DataPackWriter pack;
        pack.addDocument("Skill", "CommandText", document.build());
        TestSupport::writeBytes("GameData/XmlScript.cat", pack.build());
        xmlCatalog.Initialize(0x200000);
        CFileCatalog::Entry* entry = xmlCatalog.Request("XmlScript", "cat", "XmlScript.cat", true);
        // The request is asynchronous, so the entry is handed to the reader only after the catalog
        // has finished loading.
        ASSERT_TRUE(TestSupport::pollUntilLoaded(xmlCatalog));
        CXmlReader::SetSystemDocumentPack(entry);
        skills.Load();
        // The words mark records, so the records must have been loaded by the line above.
        skills.ReadWeaponNewFlags();
    }

    TestSupport::TempDir dir{true};
    TestSupport::ScriptVariablePackWriter variables;
    CFileCatalog variableCatalog;
    CFileCatalog xmlCatalog;
    CGameCom game;
    // Takes the address of game, so it stays declared after it.
    CSkillCommand skills{&game};
};

TEST_F(SkillCommandTest, LookUpsFollowTheOpeningLevelsOfEachWeapon) {
    load({{0, 0, 2, 1, "SK_EKO_SLASH"},
          {0, 0, 2, 10, "SK_EKO_SLASH_2"},
          {0, 1, 5, 4, "SK_EKO_GUN"},
          {1, 2, 0, 1, "SK_VENN_0"}});
    const auto& records = skills.GetReader().Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].index, 3);
    // The document writes one key per command, so the third key reads as empty.
    EXPECT_EQ(records[1].thirdKey, "");

    struct Case {
        int level;
        const char* found;
        int next;
    };
    // Command 2 has two records, opening at 1 and 10. Level 5 finds the first and names 10 as
    // next; level 12 finds the second and has no next level, given as -1.
    for (const Case& c : {Case{0, "", 1}, Case{5, "SK_EKO_SLASH", 10}, Case{12, "SK_EKO_SLASH_2", -1}}) {
        SCOPED_TRACE(c.level);
        const SkillCommandRecord record = skills.FindCommand(0, true, 2, c.level);
        EXPECT_EQ(record.nameKey, c.found);
        EXPECT_EQ(record.index, std::string(c.found).empty() ? -1 : (c.level < 10 ? 0 : 1));
        EXPECT_EQ(skills.GetNextOpenLevel(0, true, 2, c.level), c.next);
    }
    // The sub weapon is the odd slot; another heroine's commands are hers alone.
    EXPECT_EQ(skills.FindCommand(0, false, 5, 4).nameKey, "SK_EKO_GUN");
    // Level 99 is above every opening level here, so only the wrong weapon can explain the miss.
    EXPECT_EQ(skills.FindCommand(0, true, 5, 99).index, -1);
    EXPECT_EQ(skills.FindCommand(1, true, 2, 99).index, -1);
    // The count is the highest command index plus one, not the number of records: command 2 alone
    // gives 3, and command 5 on the sub weapon gives 6.
    EXPECT_EQ(skills.GetCommandCount(0, true), 3);
    EXPECT_EQ(skills.GetCommandCount(0, false), 6);
    EXPECT_EQ(skills.GetCommandCount(1, false), 0);
    EXPECT_EQ(skills.GetCommandCount(2, true), 0);
}

TEST_F(SkillCommandTest, UnlocksAfterALevelUpMarkNewCommandsAndTheirBits) {
    load({{1, 2, 0, 3, "SK_VENN_AT_3"},
          {1, 2, 1, 2, "SK_VENN_AT_2"},
          {1, 3, 4, 4, "SK_VENN_AT_4"},
          {0, 0, 0, 3, "SK_EKO_AT_3"},
          {1, 7, 6, 3, "SK_VENN_BROKEN"}});
    skills.UpdateUnlocks(1, -1, 2);
    EXPECT_EQ(skills.GetStatus(), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0})) << "a negative level";
    EXPECT_FALSE(skills.HasNewCommand(1));

    skills.UpdateUnlocks(1, 3, 2);
    // Going from level 2 to 3, status 1 marks the commands that open at 3 and status 3 the one
    // already open at 2. The command opening at 4 and Eko's stay 0, as does the sixth value, which
    // has no record.
    EXPECT_EQ(skills.GetStatus(), (std::vector<std::int32_t>{1, 3, 0, 0, 1, 0}));
    EXPECT_EQ(skills.GetNewFlags(2), 1u << 0);
    EXPECT_EQ(skills.GetNewFlags(3), 0u);
    for (std::size_t slot : {0u, 1u, 4u, 5u}) {
        EXPECT_EQ(skills.GetNewFlags(slot), 0u) << "slot 7 writes no word, slot " << slot;
    }
    EXPECT_TRUE(skills.HasNewCommand(1));
    EXPECT_FALSE(skills.HasNewCommand(0));
    EXPECT_TRUE(skills.IsCommandNew(1, true, 0));
    EXPECT_FALSE(skills.IsCommandNew(1, true, 1)) << "opened before";
    EXPECT_FALSE(skills.IsCommandNew(1, false, 4)) << "still locked";
}

TEST_F(SkillCommandTest, SavedNewFlagsMarkCommandsUpToTheFirstOutsideTheSixWeapons) {
    load({{2, 4, 2, 1, "SK_ORU_2"},
          {2, 5, 0, 1, "SK_ORU_SUB_0"},
          {2, 4, 3, 1, "SK_ORU_3"},
          {0, 9, 1, 1, "SK_BROKEN"},
          {0, 0, 1, 1, "SK_EKO_1"}},
         {1u << 1, 0, 0, 0, 1u << 2, 0});
    // Bit 2 of word 4 marks record 0. Bit 1 of word 0 would match the last record, but reading
    // ends at slot 9 before reaching it.
    EXPECT_EQ(skills.GetStatus(), (std::vector<std::int32_t>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(skills.GetNewFlags(4), 1u << 2);
    EXPECT_TRUE(skills.IsCommandNew(2, true, 2));
    // This record precedes the broken one and is read, but bit 3 of its word is clear.
    EXPECT_FALSE(skills.IsCommandNew(2, true, 3));
    EXPECT_FALSE(skills.IsCommandNew(0, true, 1)) << "its record follows the broken one";
    EXPECT_TRUE(skills.HasNewCommand(2));
}

} // namespace
