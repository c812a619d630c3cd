/*
 * Walks the ranking screen through its three levels: the chapter list, the ranking window and the
 * detail. Decide goes one level deeper and Cancel one back, and each level keeps a state of its
 * own that the tests read directly. Most tests use the fixture's screen, for which open sets the
 * unlock flags and texts, builds the screen and starts it. The last test instead lets a TRanking
 * task load and run its own screen until the parent receives its event.
 */
#include "Menu/Ranking/RankingUiCtrl.h"

#include "Game/Scene/Ranking.h"
#include "Menu/MenuCommon.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::Anim;

std::string numbered(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

// The ranking screen's elements, the stage titles, and the common screen without elements (its menu
// title and info window work without drawing).
class RankingTest : public TestSupport::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        common.Init();
        const char* screen = "Ranking";
        // Rolling the list takes two frames, which is why tests that read the lines wait three or
        // four frames after a move.
        element(screen, {.name = "ranking_chapterSelect",
                         .animations = {Anim("in", 3), Anim("out", 3), Anim("up", 2), Anim("down", 2)}});
        element(screen, {.name = "wnd_ranking",
                         .joints = {"scbar_move", "scbar_size"},
                         .animations = {Anim("wndIn", 3), Anim("pnlIn", 3), Anim("allOut", 3)}});
        // Ten row elements serve every page; the hundred entries are reached by changing the page.
        for (int i = 0; i < 10; ++i) {
            element(screen, {.name = "pnl_ranking_player",
                             .index = i,
                             .animations = {Anim("on", 1), Anim("onLoop", 20, true), Anim("off", 1),
                                            Anim("offLoop", 20, true)}});
        }
        followUp(screen, "pnl_ranking_player", "on", "onLoop");
        followUp(screen, "pnl_ranking_player", "off", "offLoop");
        element(screen,
                {.name = "ranking_connecting", .animations = {Anim("in", 3), Anim("anim2", 20, true)}});
        // The strip has transitions between neighbouring tabs only, so going from the first tab to
        // the fourth has to play three of them in turn.
        element(screen, {.name = "pnl_span",
                         .animations = {Anim("1to2", 2), Anim("2to3", 2), Anim("3to4", 2), Anim("4to3", 2),
                                        Anim("3to2", 2), Anim("2to1", 2)}});
        element(screen, {.name = "ranking_detail", .animations = {Anim("in", 2), Anim("out", 2)}});
    }
    void TearDown() override {
        parent.destroyChildren();
        ScreenFixture::TearDown();
        common.Release();
    }
    void releaseScreens() override { screen.Release(); }

    // Chapters and missions opened, the screen data and stage titles loaded (the screen's packs also in
    // the game's file list, for the task's own catalogue).
    void loadRanking(const std::vector<int>& chapters, const std::vector<int>& missions) {
        loadScreens();
        // The flags use two digits and the title keys below three, so chapter 3 needs both
        // OpenChapter03 and CHAPTER_TITLE_003.
        for (int n : chapters) {
            game.SetFlag(numbered("OpenChapter%02d", n).c_str(), 1);
        }
        for (int n : missions) {
            game.SetFlag(numbered("OpenMission%02d", n).c_str(), 1);
        }
        // Blocks are told apart by position: the titles belong in the sixth, and the five before
        // it stay empty to hold their places.
        std::vector<TestSupport::GameTextBlockWriter> texts(6);
        for (int n = 0; n < 25; ++n) {
            texts[5].add(numbered("CHAPTER_TITLE_%03d", n), "chapter " + std::to_string(n));
        }
        for (int n = 0; n < 11; ++n) {
            texts[5].add(numbered("SURVIVAL_TITLE_%03d", n), "survival " + std::to_string(n));
        }
        files.addPack(kModels, packs[kModels]);
        files.addPack(kMotions, packs[kMotions]);
        for (const char* language : {"ja", "en"}) {
            files.addGameTexts(language, texts);
        }
        files.boot();
    }
    // The screen built and opened as its task does.
    void open(const std::vector<int>& chapters, const std::vector<int>& missions = {}) {
        loadRanking(chapters, missions);
        screen.Init();
        screen.Load(&catalog, "Ranking");
        screen.Setup();
        ASSERT_TRUE(screen.IsBuilt());
        screen.Open();
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            step(screen);
            common.Update(1.0f);
        }
    }
    void pressFrames(std::uint32_t buttons, int n = 1) {
        press(buttons);
        frames(n);
    }
    // The after count is the number of frames run after every single repeat, so a caller can let
    // each roll finish before the next input.
    void repeatFrames(std::uint32_t buttons, int times, int after = 1) {
        for (int i = 0; i < times; ++i) {
            repeat(buttons);
            frames(after);
        }
    }
    // From the chapter list: the ranking window open and taking input.
    void openWindow() {
        // Six frames cover "wndIn" and "pnlIn" at three frames each; state 3 is the one in which
        // the list takes input.
        pressFrames(MenuPad::kDecide, 6);
        ASSERT_EQ(screen.rankingList.state, 3);
    }
    std::vector<std::string> chapterLines() {
        std::vector<std::string> lines;
        CScriptUi& element = *screen.chapterList.GetElement();
        for (int i = 0; i < CRankingChapterList::kLineCount; ++i) {
            const char* text = element.GetFontInfo().GetSlot(i).text;
            // A slot without text becomes "(none)", which keeps it distinct from a line set to an
            // empty string and avoids building a string from null.
            lines.emplace_back(text != nullptr ? text : "(none)");
        }
        return lines;
    }

    CCommonUiCtrl common;
    CRankingUiCtrl screen{&game};
    TestSupport::TextPackFolder files;
    TestSupport::RecordingTask parent;
};

TEST_F(RankingTest, WithNothingOpenedTheLinesAreEmptyAndDecideStillOpensTheWindow) {
    open({});
    EXPECT_TRUE(screen.chapterList.GetEntries().empty());
    EXPECT_EQ(common.menuTitle.title, CRankingUiCtrl::kMenuTitle);
    // With no entries there is nothing to move to, so the cursor must stay at 0 rather than run
    // past an empty list.
    repeatFrames(MenuPad::kDown, 2, 3);
    EXPECT_EQ(screen.chapterList.cursor, 0);
    EXPECT_EQ(chapterLines(), std::vector<std::string>(12, ""));
    openWindow();
    EXPECT_TRUE(screen.rankingList.GetWindow()->isRendered());
}

TEST_F(RankingTest, ChaptersThenMissionsWithTheCursorEntryAlwaysOnLineFive) {
    std::vector<int> chapters;
    for (int n = 0; n < 25; ++n) {
        chapters.push_back(n);
    }
    open(chapters, {3});
    const auto& entries = screen.chapterList.GetEntries();
    // The 25 chapters fill entries 0 to 24 with kind 1, and the one mission follows as entry 25
    // with kind 0.
    ASSERT_EQ(entries.size(), 26u);
    EXPECT_EQ(entries[24].kind, 1);
    EXPECT_EQ(entries[25].kind, 0);
    EXPECT_EQ(entries[25].number, 3);

    std::vector<std::string> lines = chapterLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), std::vector<std::string>(5, ""));
    EXPECT_EQ(lines[5], "chapter 0");
    repeat(MenuPad::kDown);
    frames(1);
    EXPECT_TRUE(screen.chapterList.GetElement()->IsCurrentAnim("up")) << "the lines roll up";
    frames(3);
    // One Down has already been sent and 28 follow, 29 in all. The last entry is reached after 25,
    // so the final four test that the cursor stops there.
    for (int k = 2; k < 30; ++k) {
        repeatFrames(MenuPad::kDown, 1, 4);
        const std::int32_t cursor = screen.chapterList.cursor;
        EXPECT_EQ(chapterLines()[5], entries[std::size_t(cursor)].title.data()) << cursor;
    }
    EXPECT_EQ(screen.chapterList.cursor, 25) << "down stops at the last entry";
    lines = chapterLines();
    EXPECT_EQ(lines[5], "survival 3");
    EXPECT_EQ(lines[4], "chapter 24");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()), std::vector<std::string>(6, ""));
    // The animation runs against the key: Up moves the cursor back, and the lines roll down.
    repeat(MenuPad::kUp);
    frames(1);
    EXPECT_TRUE(screen.chapterList.GetElement()->IsCurrentAnim("down"));
    frames(3);
    EXPECT_EQ(chapterLines()[5], "chapter 24");
}

TEST_F(RankingTest, TheRankingWindowStopsAtItsFirstAndLastRowPageAndTab) {
    open({0});
    openWindow();
    CRankingList& list = screen.rankingList;
    EXPECT_EQ(list.pageCount, 10);
    struct Case {
        std::uint32_t button;
        // Chooses the kind of input: the cursor and page cases send key repeats, the tab cases
        // fresh presses.
        bool pressed;
        int times;
        std::int32_t page;
        std::int32_t row;
        std::int32_t tab;
    };
    // Each case continues from where the previous one ended. Eleven Downs from the top reach entry
    // 11, which is page 1, row 1; two Ups lead back to entry 9, page 0, row 9. Twelve Rights stop
    // at page 9 and keep the row, and one more Down at the last entry changes nothing.
    for (const Case& c : {Case{MenuPad::kUp, false, 1, 0, 0, 0}, Case{MenuPad::kLeft, false, 1, 0, 0, 0},
                          Case{MenuPad::kDown, false, 11, 1, 1, 0}, Case{MenuPad::kUp, false, 2, 0, 9, 0},
                          Case{MenuPad::kRight, false, 12, 9, 9, 0}, Case{MenuPad::kDown, false, 1, 9, 9, 0},
                          Case{MenuPad::kR1, true, 4, 9, 9, 3}, Case{MenuPad::kL1, true, 5, 9, 9, 0}}) {
        for (int i = 0; i < c.times; ++i) {
            if (c.pressed) {
                press(c.button);
            } else {
                repeat(c.button);
            }
            frames(1);
        }
        EXPECT_EQ(list.page, c.page) << c.button;
        EXPECT_EQ(list.row, c.row) << c.button;
        EXPECT_EQ(list.tab, c.tab) << c.button;
    }
    frames(3);
    EXPECT_TRUE(list.GetRow(9)->IsCurrentAnim("onLoop"));
    EXPECT_TRUE(list.GetRow(0)->IsCurrentAnim("offLoop"));
    EXPECT_TRUE(list.GetRow(0)->isRendered()) << "all 100 rows exist";

    // The tab strip walks one transition at a time to the tab, also when the tab moved on faster.
    for (int i = 0; i < 3; ++i) {
        press(MenuPad::kR1);
        frames(1);
    }
    // Three transitions of two frames each fit well within twelve frames, so the strip has caught
    // up and shows the last of them.
    frames(12);
    EXPECT_TRUE(list.GetTabStrip()->IsCurrentAnim("3to4"));
    for (int i = 0; i < 3; ++i) {
        press(MenuPad::kL1);
        frames(1);
    }
    frames(12);
    EXPECT_TRUE(list.GetTabStrip()->IsCurrentAnim("2to1"));
}

TEST_F(RankingTest, CancelWalksBackFromTheDetailToTheListToTheChaptersAndCloses) {
    // Chapter 0 stays closed, so list index and chapter number differ: cursor 2 must show "chapter
    // 3".
    open({1, 2, 3});
    repeatFrames(MenuPad::kDown, 2, 4);
    ASSERT_EQ(screen.chapterList.cursor, 2);
    openWindow();
    // Moves the row away from 0, so that its return after the detail closes proves it was kept and
    // not reset.
    repeatFrames(MenuPad::kDown, 4);
    pressFrames(MenuPad::kDecide, 3);
    CRankingDetail& detail = screen.detail;
    ASSERT_EQ(screen.state, 4);
    ASSERT_EQ(detail.state, 1);
    CScriptUi& element = *detail.GetElement();
    EXPECT_STREQ(element.GetFontInfo().GetSlot(0).text, "test00");
    EXPECT_STREQ(element.GetFontInfo().GetSlot(23).text, "test23");
    pressFrames(MenuPad::kDecide, 3);
    EXPECT_EQ(detail.state, 1) << "decide changes nothing";

    pressFrames(MenuPad::kCancel, 5);
    EXPECT_EQ(detail.state, -1);
    EXPECT_EQ(screen.state, 3);
    EXPECT_EQ(screen.rankingList.state, 3);
    EXPECT_EQ(screen.rankingList.row, 4) << "the list keeps its cursor";

    pressFrames(MenuPad::kCancel, 6);
    // Each part reports -1 once it is closed; the chapter list goes back to state 1 with its
    // cursor unchanged.
    EXPECT_EQ(screen.rankingList.state, -1);
    EXPECT_FALSE(screen.rankingList.GetWindow()->isRendered());
    EXPECT_EQ(screen.state, 0);
    EXPECT_EQ(screen.chapterList.state, 1);
    EXPECT_EQ(screen.chapterList.cursor, 2);
    EXPECT_EQ(chapterLines()[5], "chapter 3");

    pressFrames(MenuPad::kCancel, 6);
    EXPECT_EQ(screen.chapterList.state, -1);
    EXPECT_EQ(screen.state, -1);
    EXPECT_EQ(common.menuTitle.title, -1);
}

TEST_F(RankingTest, TheTaskShowsTheScreenUntilTheChaptersAreLeftThenHidesIt) {
    setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    // Only the data is loaded here, since the task builds and opens a screen of its own.
    loadRanking({0}, {});
    auto* task = new TRanking(&game, 13);
    parent.appendChild(task);
    // The condition is tested before every frame, so the loop stops as soon as it holds and runs
    // no frame if it already does.
    const auto run = [&](int frames, const std::function<bool()>& until) {
        for (int i = 0; i < frames && !until(); ++i) {
            parent.updateTree();
            common.Update(1.0f);
            frame();
            // Clears the pad after each frame, so the Cancel below is seen once only.
            Xellib::UnifiedPad::getInstance()->state().rows[0] = {};
            // Lets real time pass, since the simulated step is constant. With 20000 frames the
            // wait for the chapter list lasts at least four seconds before the assertion can fail.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    CRankingUiCtrl& ranking = task->GetRankingUi();
    run(20000, [&] { return ranking.chapterList.state == 1; });
    ASSERT_EQ(ranking.chapterList.state, 1);
    EXPECT_TRUE(ranking.opened);
    EXPECT_EQ(ranking.chapterList.GetEntries().size(), 1u);
    press(MenuPad::kCancel);
    run(30, [&] { return !parent.events.empty(); });
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{13});
    EXPECT_FALSE(ranking.opened);
    EXPECT_FALSE(ranking.chapterList.GetElement()->isRendered());
    EXPECT_TRUE(common.IsInfoWindowShown());
}

} // namespace
