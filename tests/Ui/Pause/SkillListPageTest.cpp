/*
 * Drives the skill list page frame by frame through pad input and checks its cursor, texts,
 * animations and sounds. The fixture writes variables, texts and a skill document, loads the
 * screens, publishes the command list globally, and only then sets up the page. Each test unlocks
 * heroines, opens the page with openPage() and steps it with input() or run(), which update the
 * page before the common screen and the elements. The tests cover weapon switching, scrolling,
 * changing heroine and closing.
 */
#include "Ui/Pause/SkillListPage.h"

#include "Game/Context/GameCom.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Single bits of the pad word that input() passes to press().
constexpr std::uint32_t kSkillUp = 1u << 0;
constexpr std::uint32_t kSkillRight = 1u << 1;
constexpr std::uint32_t kSkillDown = 1u << 2;
constexpr std::uint32_t kSkillCancel = 1u << 4;
constexpr std::uint32_t kR1 = 1u << 8;
constexpr std::uint32_t kL1 = 1u << 9;

// heroine, weapon slot, command index, opening level.
using PageCommand = std::tuple<int, int, int, int>;

// Eko's main weapon: ten commands, the last opening at level 50; her sub weapon two. Venn's main weapon
// names command 31 (more than the page holds), her sub weapon none. Oru: three and one.
std::vector<PageCommand> commandList() {
    std::vector<PageCommand> list;
    for (int i = 0; i < 10; ++i) {
        // Only command 9 is out of reach at the level these tests run at, so it is the one row
        // shown as unknown.
        list.emplace_back(0, 0, i, i == 9 ? 50 : 1);
    }
    list.emplace_back(0, 1, 0, 1);
    list.emplace_back(0, 1, 1, 1);
    // Indices 0, 2, ... 30 leave gaps, and 31 follows below. The seventeen records still count as
    // 32 commands, because the count comes from the highest index.
    for (int i = 0; i < 32; i += 2) {
        list.emplace_back(1, 2, i, 1);
    }
    list.emplace_back(1, 2, 31, 1);
    for (int i = 0; i < 3; ++i) {
        list.emplace_back(2, 4, i, 1);
    }
    list.emplace_back(2, 5, 0, 1);
    return list;
}

// A command's name key, which the texts also show as its name.
std::string key(int heroine, int slot, int command) {
    // Heroine and slot stand side by side without a separator: Oru's first sub weapon command is
    // SK_25_0.
    return "SK_" + std::to_string(heroine) + std::to_string(slot) + "_" + std::to_string(command);
}

// The skill list page on the pause screen with the skill command list of commandList(), the common
// screen (without elements) and the texts the page shows.
class SkillListPageTest : public TestSupport::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        pauseScreen();
        for (const char* flag : {"NewFlagEkoMain", "NewFlagEkoSub", "NewFlagVennMain", "NewFlagVennSub",
                                 "NewFlagOruMain", "NewFlagOruSub"}) {
            variables.region("sys_var").i32(flag, 0);
        }
        // Replaces the zero from the loop above: bit 2 marks command 2 of Eko's main weapon as
        // new, which the scrolling test looks for.
        variables.region("sys_var").i32("NewFlagEkoMain", 1 << 2);
        TestSupport::DeclarePauseVariables(variables);
        TestSupport::GameTextBlockWriter system;
        system.add("L1_BTN", "[L1]").add("R1_BTN", "[R1]");
        TestSupport::GameTextBlockWriter names;
        for (int i = 0; i < 6; ++i) {
            names.add("WEAPON_MODE_NAME", "mode " + std::to_string(i));
        }
        TestSupport::GameTextBlockWriter skills;
        skills.add("SKILL_UNKOWN_NAME", "???").add("SKILL_UNKOWN_HELP_TEXT", "not learnt");
        // The same key is added twice with different texts, so a test can tell which sub-index the
        // page read: the first ends in a question mark.
        skills.add("SKILL_OPEN_LEVEL", "from %d?").add("SKILL_OPEN_LEVEL", "from %d");
        skills.add("SKILL_KEYHELP_TEXT", "keys");
        for (const auto& [heroine, slot, command, level] : commandList()) {
            skills.add(key(heroine, slot, command), key(heroine, slot, command));
        }
        // The position in this vector is the text category, so the unused ones stay as empty
        // blocks.
        std::vector<TestSupport::GameTextBlockWriter> categories(10);
        categories[0] = system;
        categories[1] = names;
        categories[9] = skills;
        files.addGameTexts("en", categories);
        // Both languages get the same blocks, so the expected strings hold in either.
        files.addGameTexts("ja", categories);
        loadScreens();
        files.boot();
        // Runs before page.Setup(), so the global command list is in place by the time the page
        // exists for the tests.
        loadCommands();
        screen.Load(&catalog, "Pause");
        screen.Build(600);
        common.Init();
        page.Setup(&game, &catalog, &screen);
    }
    void TearDown() override {
        // The global pointer and the document pack both refer to fixture members, so they are
        // cleared while those members are still alive.
        CSkillCommand::SetGlobal(nullptr);
        CXmlReader::SetSystemDocumentPack(nullptr);
        common.Release();
        ScreenFixture::TearDown();
    }
    void releaseScreens() override { screen.Release(); }

    void loadCommands() {
        TestSupport::BinaryXmlWriter document;
        for (const auto& [heroine, slot, command, level] : commandList()) {
            // Every command is a direct child of the root, so records follow the order of
            // commandList().
            const auto node = document.element(document.root(), 0);
            document.integer(node, 1, heroine).integer(node, 2, slot).integer(node, 3, command);
            document.integer(node, 4, level).string(node, 5, key(heroine, slot, command).c_str());
        }
        TestSupport::DataPackWriter pack;
        pack.addDocument("Skill", "CommandText", document.build());
        TestSupport::writeBytes("GameData/XmlScript.cat", pack.build());
        xmlCatalog.Initialize(0x200000);
        CFileCatalog::Entry* entry = xmlCatalog.Request("XmlScript", "cat", "XmlScript.cat", true);
        // Loading is asynchronous; the pack may be published and read only once the entry is
        // complete.
        ASSERT_TRUE(TestSupport::pollUntilLoaded(xmlCatalog));
        CXmlReader::SetSystemDocumentPack(entry);
        list.Load();
        list.ReadWeaponNewFlags();
        CSkillCommand::SetGlobal(&list);
    }
    // Exactly these heroines unlocked.
    void unlock(const std::vector<int>& heroines) {
        // Writes all three flags, off as well as on, so a heroine unlocked by an earlier case does
        // not remain available in the next.
        for (int character = 0; character < 3; ++character) {
            const bool on = std::find(heroines.begin(), heroines.end(), character) != heroines.end();
            game.SetFlag(("OpenCharacter0" + std::to_string(character)).c_str(), on ? 1 : 0);
        }
    }
    // One frame: the page as its owner updates it, the common screen, then the elements.
    void run(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            TestSupport::MouseInput::frame();
            page.Update(1.0f);
            common.Update(1.0f);
            frame();
            // Clears the pad after the frame, so a press lasts exactly one frame and the frames
            // run afterwards see no button.
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.held = row.repeated = 0;
        }
    }
    void openPage(bool fromEquip = false) {
        page.Open(fromEquip);
        // Opening takes several frames; the limit of ten turns a page that never opens into a
        // failure instead of an endless loop.
        for (int i = 0; i < 10 && page.state != CSkillListPage::kOpen; ++i) {
            run();
        }
        ASSERT_EQ(page.state, CSkillListPage::kOpen);
    }
    void input(std::uint32_t bits, int times = 1) {
        // Each repetition is a separate press with its own frame, so nine downs are nine steps and
        // not one held button.
        for (int i = 0; i < times; ++i) {
            press(bits);
            run();
        }
    }
    // The index is the row on screen, not the command: with top at 4, row 5 shows command 9.
    CScriptUi* rowElement(int i) { return screen.GetElement("pnl_commandList_command", i); }
    CScriptUi* weapon() { return screen.GetElement("pnl_commandList_weapon", 0); }
    std::string rowText(int i, int slot) {
        // An unassigned slot holds a null text, which must not reach the std::string constructor;
        // it reads as empty. Slot 0 is the name, slot 2 the opening level text.
        const char* text = rowElement(i)->GetFontInfo().GetSlot(slot).text;
        return text != nullptr ? text : "";
    }

    TestSupport::TextPackFolder files;
    CFileCatalog xmlCatalog;
    CSkillCommand list{&game};
    CMenuCtrlBase screen{&game};
    CCommonUiCtrl common{&game};
    CSkillListPage page;
};

TEST_F(SkillListPageTest, TheWeaponModeSwitchesOnlyWhenTheHeroineMayAndStartsTheListAgain) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cursor_1", 100}});
    const struct {
        const char* name;
        int heroine;
        bool action03;
        std::uint32_t button;
        bool switched;
        // Compared only when the switch goes through, so its value in the first case has no
        // effect.
        std::int32_t subCount;
    } cases[] = {
        {"Eko before her action unlock", 0, false, kR1, false, 2},
        {"Eko after it", 0, true, kL1, true, 2},
        {"Oru always", 2, false, kR1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlock({c.heroine});
        game.SetFlag("OpenAction03", c.action03 ? 1 : 0);
        openPage();
        EXPECT_EQ(page.GetHeroine(), c.heroine) << "the heroine in front";
        EXPECT_EQ(page.weaponMode, true);
        // The button glyphs are filled only when switching is allowed, so the page does not offer
        // a button that does nothing.
        EXPECT_EQ(page.l1Glyph[0] != '\0', c.switched);
        EXPECT_EQ(page.r1Glyph[0] != '\0', c.switched);
        input(kSkillDown, 2);
        // Taken after the two downs, so that only a sound started by the switch button is counted.
        const std::size_t sounds0 = sounds.audio->startsOn(5);
        input(c.button);
        EXPECT_EQ(page.weaponMode, !c.switched);
        EXPECT_EQ(sounds.audio->startsOn(5) - sounds0, c.switched ? 1u : 0u);
        EXPECT_EQ(page.row, c.switched ? 0 : 2) << "a switch starts the list again";
        if (c.switched) {
            EXPECT_EQ(page.count, c.subCount) << "rebuilt on the same frame";
            EXPECT_TRUE(weapon()->IsCurrentAnim(c.button == kR1 ? "right" : "left"));
            // The sub weapon's slot is heroine * 2 + 1: 1 for Eko, 5 for Oru.
            EXPECT_EQ(rowText(0, 0), key(c.heroine, c.heroine * 2 + 1, 0));
        }
        // The page must be fully closed before the next case opens it, and that case expects the
        // main weapon again although this one may have left the sub weapon showing.
        page.Close();
        run(3);
        ASSERT_EQ(page.state, CSkillListPage::kClosed);
    }
}

TEST_F(SkillListPageTest, TheListScrollsWithinItsCommandsAndShowsUnlearntOnesAsUnknown) {
    unlock({0});
    openPage();
    ASSERT_EQ(page.count, 10);
    input(kSkillUp);
    EXPECT_EQ(page.row, 0);
    EXPECT_EQ(page.top, 0);
    // Six rows are visible. Nine steps reach command 9, which is top 4 plus row 5.
    input(kSkillDown, 9);
    EXPECT_EQ(page.row, 5);
    EXPECT_EQ(page.top, 4);
    input(kSkillDown);
    EXPECT_EQ(page.top, 4) << "the last command stays in the last row";
    // Command 9 opens at level 50: unknown, its level text from the first sub-index.
    EXPECT_EQ(rowText(5, 0), "???");
    EXPECT_EQ(rowText(5, 2), "from 50?");
    EXPECT_TRUE(rowElement(5)->IsCurrentAnim("offLoop_selected"));
    EXPECT_EQ(rowText(4, 0), "SK_00_8");
    EXPECT_EQ(rowText(4, 2), "") << "no later opening level";
    // Animations tell learnt from unlearnt and selected from unselected: row 4 is learnt without
    // the cursor, row 5 unlearnt with it.
    EXPECT_TRUE(rowElement(4)->IsCurrentAnim("onLoop"));
    // The help line follows the cursor, which is still on the unknown command 9.
    EXPECT_STREQ(common.hicPanel.GetText0(), "not learnt");
    // Command 2 of Eko's main weapon is new: its mark shows while it is in view.
    input(kSkillUp, 9);
    EXPECT_EQ(page.top, 0);
    EXPECT_TRUE(screen.GetElement("commandList_newIcon", 2)->isRendered());
    EXPECT_FALSE(screen.GetElement("commandList_newIcon", 3)->isRendered());
}

TEST_F(SkillListPageTest, ANewHeroineStartsOnHerMainWeaponAndTheListHoldsSixteenCommands) {
    unlock({0, 1, 2});
    game.SetFlag("OpenAction03", 1);
    game.SetFlag("OpenAction04", 1);
    openPage();
    input(kR1);
    // One more press than the sub weapon's two commands could use, so the later row 0 shows a real
    // restart.
    input(kSkillDown, 3);
    ASSERT_FALSE(page.weaponMode);
    input(kSkillRight); // the carousel's next heroine
    EXPECT_EQ(page.GetHeroine(), 1);
    EXPECT_TRUE(page.weaponMode);
    EXPECT_EQ(page.row, 0);
    EXPECT_EQ(page.count, CSkillListPage::kCommands) << "Venn's 32 commands are cut to the page";
    // Fifteen presses would reach the last entry; the extra ones check that the cursor stops
    // there.
    input(kSkillDown, 20);
    EXPECT_EQ(page.top + page.row, CSkillListPage::kCommands - 1);
    // Her sub weapon has no command: the list keeps what it showed, nothing divides by zero.
    input(kR1);
    EXPECT_FALSE(page.weaponMode);
    EXPECT_EQ(page.count, 0);
    // Moving in a list with a count of 0 must leave the page open and running.
    input(kSkillDown);
    EXPECT_EQ(page.state, CSkillListPage::kOpen);
}

TEST_F(SkillListPageTest, CancelClosesThePageAndTheEquipmentModeGetsItsInfoWindowBack) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cancel_1", 100}});
    unlock({0});
    for (const bool fromEquip : {false, true}) {
        SCOPED_TRACE(fromEquip ? "equipment" : "pause");
        // Both values are set again for each round: state 0 lets a started wipe be seen, and
        // variant 1 lets the change to 0 be seen.
        common.wipe.state = 0;
        common.wipe.variant = 1;
        openPage(fromEquip);
        EXPECT_EQ(common.menuTitle.title, 10);
        input(kSkillCancel);
        EXPECT_EQ(sounds.effect(), "sys_cancel_1");
        run(3);
        EXPECT_EQ(page.state, CSkillListPage::kClosed);
        EXPECT_FALSE(screen.GetElement("ui_pause_comboList", 0)->isRendered());
        EXPECT_TRUE(screen.GetElement("ui_smaphZoom_layout", 0)->IsCurrentAnim("out_h"));
        // Only a page opened from the equipment mode starts the wipe when it closes; from the
        // pause menu the state stays 0.
        EXPECT_EQ(common.wipe.state != 0, fromEquip);
        if (fromEquip) {
            EXPECT_EQ(common.wipe.variant, 0);
            EXPECT_TRUE(screen.GetElement("ui_pause_smaph", 0)->IsCurrentAnim("out"));
        } else {
            // Back on the pause menu its element is shown again and the smaph element plays
            // "out_h", where the equipment route plays "out".
            EXPECT_TRUE(screen.GetElement("ui_pause_pause", 0)->isRendered());
            EXPECT_TRUE(screen.GetElement("ui_pause_smaph", 0)->IsCurrentAnim("out_h"));
        }
    }
}

} // namespace
