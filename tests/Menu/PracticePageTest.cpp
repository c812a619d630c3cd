/*
 * Works the practice page of the main menu with simulated input and follows the values from the
 * entries to the practice block the game reads. The fixture supplies texts and start settings, and
 * openPage then builds the menu, unlocks enemies and opens the page. The page's settings object
 * holds one value per entry and normalizes each change, the page turns the values into display
 * texts, and starting copies them into game.practice. Texts, start settings and unlock flags
 * therefore have to be in place before the page opens.
 */
#include "Menu/PracticePage.h"

#include "Common/StartSettingsReader.h"
#include "Game/Context/GameCom.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Menu/MenuCommon.h"
#include "SampleGame/Writers/StartSettingsWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "tests/Menu/MainMenuFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PracticePageTest : public TestSupport::MainMenuFixture {
protected:
    // Only fills in data; the menu itself is built later by openPage, so each test can choose its
    // unlocked enemies first.
    void SetUp() override {
        MainMenuFixture::SetUp();
        TestSupport::GameTextBlockWriter& system = systemTexts;
        for (int i = 0; i < 9; ++i) {
            system.add("PRACTICE_ITEM", "item " + std::to_string(i));
            system.add("PRACTICE_HELP", "help " + std::to_string(i));
        }
        for (const char* option : {"Off", "Full", "No AI", "Locked"}) {
            system.add("PRACTICE_SELECTION", option);
        }
        // The format ends in a bare percent sign, which is not a valid conversion; the page is
        // expected to print it as it is, giving "100%".
        system.add("PERCENT_POINT", "%d%")
            .add("PRACTICE_INFINITY", "Infinite")
            .add("PRACTICE_KEYHELP", "keys");
        for (const char* d : {"Easy", "Normal", "Hard", "Violent", "Nightmare"}) {
            system.add("DIFFICULT", d);
        }
        for (int i = 0; i < 22; ++i) {
            nameTexts.add("ENEMY_TYPE", "enemy " + std::to_string(i));
        }
        // The second enemy gets a hard level but no PracticeEnemyMax, so its largest count has to
        // come from the enemy table.
        TestSupport::StartSettingsWriter start;
        start.integer("PracticeEnemyMax", "zk00_zmbman", 30)
            .integer("PracticeNormalLevel", "zk00_zmbman", 5)
            .integer("PracticeHardLevel", "zk00_zmbman", 15)
            .integer("PracticeHardLevel", "bs00_gurnavet", 25);
        start.readInto(settingsReader);
        // The global holds a plain pointer to a fixture member, so TearDown clears it before that
        // member is destroyed.
        CStartSettingsReader::SetGlobal(&settingsReader);
        common.Init();
        // This common screen is default-constructed, so the game is attached by hand.
        common.gameCom = &game;
    }
    void TearDown() override {
        CStartSettingsReader::SetGlobal(nullptr);
        MainMenuFixture::TearDown();
        common.Release();
    }
    // The menu built with the practice texts, the enemies of the unlock ids open, the page opened.
    void openPage(std::initializer_list<int> enemies) {
        setUpMenu();
        for (int id : enemies) {
            // Ids are padded to two digits: 3 sets OpenPracticeEnemy03 and 20 sets
            // OpenPracticeEnemy20.
            game.SetFlag(("OpenPracticeEnemy" + std::string(id < 10 ? "0" : "") + std::to_string(id)).c_str(),
                         1);
        }
        menu.OpenPractice();
        step(menu, 8);
    }
    // Updates the common screen after the menu in every frame, unlike the plain step in openPage,
    // which runs the menu only.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            step(menu);
            common.Update(1.0f);
        }
    }
    CPracticePage& page() { return menu.practicePage; }

    CStartSettingsReader settingsReader;
    CCommonUiCtrl common;
};

// Entry 0 wraps within 1 to 101, entry 1 within 0 to 100, entry 3 over the two unlocked enemies
// and entry 5 within 1 to 2. Entry 2 is a switch and clamps, so 5 becomes 1 and -3 becomes 0.
// Entry 9 lies past the last entry and yields 0.
TEST_F(PracticePageTest, ValuesWrapOrClampByEntry) {
    // Capture covers the page opening only, which is when the absent limit is logged.
    testing::internal::CaptureStdout();
    openPage({3, 20});
    const std::string log = testing::internal::GetCapturedStdout();
    CPracticePage::CPracticeSettings& s = page().settings;
    ASSERT_EQ(s.enemies.size(), 2u);
    EXPECT_STREQ(s.enemies[0].name, "zk00_zmbman");
    EXPECT_EQ(s.enemies[0].largestCount, 30) << "from the start settings";
    EXPECT_EQ(s.enemies[1].largestCount, 1) << "the table's own without an entry";
    EXPECT_NE(log.find("no PracticeEnemyMax for bs00_gurnavet"), std::string::npos) << log;
    struct Case {
        std::int32_t entry;
        std::int32_t value;
        std::int32_t normalized;
    };
    for (const Case& c :
         {Case{0, 0, 101}, Case{0, 102, 1}, Case{0, 55, 55}, Case{1, -1, 100}, Case{1, 101, 0}, Case{2, 5, 1},
          Case{2, -3, 0}, Case{3, -1, 1}, Case{3, 2, 0}, Case{5, 0, 2}, Case{5, 3, 1}, Case{9, 4, 0}}) {
        EXPECT_EQ(s.Normalize(c.entry, c.value), c.normalized) << c.entry << " " << c.value;
    }
    // A count of 5 meets an enemy that comes alone.
    s.values[4] = 5;
    s.values[3] = 1;
    // Enemy 1 allows a count of one. The call does not just return the lowered count, it also
    // writes it back into values[4].
    EXPECT_EQ(s.Normalize(4, s.values[4]), 1);
    EXPECT_EQ(s.values[4], 1);
}

// The flags are set in the order 36, 7, 3 but the list comes out as 3, 7, 36. The highest
// difficulty is 2 until the chapter flag is set and Reset reads the flags again.
TEST_F(PracticePageTest, OnlyUnlockedEnemiesInTableOrderAndTheThirdDifficultyWhenOpen) {
    openPage({36, 7, 3});
    const auto& enemies = page().settings.enemies;
    ASSERT_EQ(enemies.size(), 3u);
    EXPECT_EQ(enemies[0].unlockId, 3);
    EXPECT_EQ(enemies[1].unlockId, 7);
    EXPECT_EQ(enemies[2].unlockId, 36);
    EXPECT_EQ(page().settings.highestDifficulty, 2);
    game.SetFlag("OpenChapterDifficulty03", 1);
    page().settings.Reset(game);
    EXPECT_EQ(page().settings.highestDifficulty, 3);
}

TEST_F(PracticePageTest, ThePlayerSetsThePracticeAndStartsIt) {
    TestSupport::ScreenSounds sounds(game, manager.get(),
                                     {{"sys_cursor_1", 100}, {"sys_ng_1", 100}, {"sys_decision_2", 100}});
    openPage({3, 20});
    ASSERT_EQ(page().state, 1);
    EXPECT_EQ(std::string(page().valueTexts[0].data()), "100%") << "the bare percent sign is printed";
    // Health starts at 100, and one step right reaches 101, the value shown as "Infinite".
    repeat(MenuPad::kRight);
    frames(1);
    EXPECT_EQ(page().settings.values[0], 101);
    EXPECT_EQ(std::string(page().valueTexts[0].data()), "Infinite");
    EXPECT_TRUE(page().GetEntry(0)->IsCurrentAnim("right"));
    // The berserk gauge wraps to full.
    repeat(MenuPad::kDown);
    frames(1);
    repeat(MenuPad::kLeft);
    frames(1);
    EXPECT_EQ(page().settings.values[1], 100);
    // The full-gauge switch on, then a refused step past it.
    repeat(MenuPad::kDown);
    frames(1);
    repeat(MenuPad::kRight);
    frames(1);
    repeat(MenuPad::kRight);
    frames(1);
    EXPECT_EQ(page().settings.values[2], 1);
    EXPECT_EQ(sounds.effect(), "sys_ng_1");
    // Hard, five enemies, locked health.
    for (std::uint32_t move :
         {MenuPad::kDown, MenuPad::kDown, MenuPad::kRight, MenuPad::kRight, MenuPad::kRight, MenuPad::kRight,
          MenuPad::kDown, MenuPad::kRight, MenuPad::kDown, MenuPad::kDown, MenuPad::kRight}) {
        // Starting on entry 2, two downs reach the enemy count, which four rights raise from 1 to
        // 5. One down and one right turn the difficulty from 1 to 2, and two more downs and a
        // right set entry 7 to 1.
        repeat(move);
        frames(1);
    }
    EXPECT_EQ(page().settings.values[4], 5);
    EXPECT_EQ(page().settings.values[5], 2);
    EXPECT_EQ(page().settings.values[7], 1);
    // The switch in entry 2 has no value text, so later texts sit one index lower: text 2 belongs
    // to entry 3 and text 4 to entry 5.
    EXPECT_EQ(std::string(page().valueTexts[2].data()), "enemy 0");
    EXPECT_EQ(std::string(page().valueTexts[4].data()), "Hard");
    // Down from the last entry reaches the start button; up from it the last entry again.
    repeat(MenuPad::kDown);
    frames(1);
    EXPECT_EQ(page().state, 2);
    repeat(MenuPad::kUp);
    frames(1);
    EXPECT_EQ(page().state, 1);
    EXPECT_EQ(page().cursor, 7);
    repeat(MenuPad::kDown);
    frames(1);
    press(MenuPad::kDecide);
    frames(1);
    EXPECT_EQ(page().result, 0);
    const CPracticeSettings& block = game.practice;
    // The infinite setting of 101 is still written as a rate of 1.0, not 1.01.
    EXPECT_FLOAT_EQ(block.playerHealthRate, 1.0f);
    EXPECT_FLOAT_EQ(block.playerBerserkRate, 1.0f);
    EXPECT_EQ(block.keepEcstasyFull, 1);
    EXPECT_STREQ(block.enemyName.GetString(), "zk00_zmbman");
    EXPECT_EQ(block.value, 5);
    // The level is the hard one from the start settings for this enemy, 15, where normal would
    // give 5.
    EXPECT_EQ(block.enemyLevel, 15);
    EXPECT_EQ(block.enemyIdle, 0);
    EXPECT_EQ(block.mode, 3);
    EXPECT_STREQ(block.stageName.GetString(), "bg06_arena");
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "test_00spt");
    // The result is set at once, while the page needs further frames to close and hide its base.
    frames(10);
    EXPECT_EQ(page().state, -1);
    EXPECT_FALSE(page().GetBase()->isRendered());
}

TEST_F(PracticePageTest, TheHealthRateIsKeptAboveZeroAndCancelLeaves) {
    openPage({3});
    // Ninety-nine steps bring 100 down to 1, which becomes a rate of 0.01. One more step would
    // give 0 and wrap to 101.
    for (int i = 0; i < 99; ++i) {
        repeat(MenuPad::kLeft);
        frames(1);
    }
    EXPECT_EQ(page().settings.values[0], 1);
    // Called directly, so the written block can be checked without starting the practice.
    page().ApplySettings();
    EXPECT_FLOAT_EQ(game.practice.playerHealthRate, 0.01f);
    EXPECT_EQ(game.practice.mode, 0);
    press(MenuPad::kCancel);
    frames(10);
    EXPECT_EQ(page().result, 1);
    EXPECT_EQ(page().state, -1);
}

// With an empty enemy list there is nothing to wrap over, so Normalize returns -1 unchanged and
// the enemy and count texts stay empty.
TEST_F(PracticePageTest, WithoutAnUnlockedEnemyThePracticeDoesNotStart) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_ng_1", 100}, {"sys_decision_2", 100}});
    openPage({});
    EXPECT_TRUE(page().settings.enemies.empty());
    EXPECT_EQ(page().settings.Normalize(3, -1), -1) << "no enemy to step to";
    EXPECT_EQ(std::string(page().valueTexts[2].data()), "");
    EXPECT_EQ(std::string(page().valueTexts[3].data()), "");
    // Copied into a string so the later comparison shows whether the refused start changed the
    // flow script.
    const std::string script = game.GetFlowScriptName().GetString();
    // The first decide moves from the entries to the start button, and the second presses it and
    // is refused: the result stays -1 and the page stays on the button.
    press(MenuPad::kDecide);
    frames(1);
    press(MenuPad::kDecide);
    frames(1);
    EXPECT_EQ(page().state, 2);
    EXPECT_EQ(page().result, -1);
    EXPECT_EQ(sounds.effect(), "sys_ng_1");
    EXPECT_EQ(game.GetFlowScriptName().GetString(), script);
}

} // namespace
