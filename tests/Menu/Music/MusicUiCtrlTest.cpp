#include "Menu/Music/MusicUiCtrl.h"

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Scene/Music.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "SampleGame/Writers/MusicTableWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using MenuInput::kSquare;
using MenuInput::kTriangle;
using MenuPad::kCancel;
using MenuPad::kDecide;
using MenuPad::kDown;
using MenuPad::kR1;
using MenuPad::kRight;
using MenuPad::kUp;
using TestSupport::Anim;
using TestSupport::MouseInput;

constexpr int kBgmTrack = 2;
constexpr int kSeTrack = 5;

std::string numbered(const char* pattern, int n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

std::string slotText(CScriptUi* element, int slot) {
    const char* text = element->GetFontInfo().GetSlot(slot).text;
    return text != nullptr ? text : "";
}

// The music screen over its elements, the common screen (its window driven by the pad), the system sound
// player over the engine's audio with the field situation current on "bgm_10", and a BGM table: the field
// has BGMs 0-2 in its first list and 3-4 in its second, the enemy battle BGM 5, the boss battle BGM 6.
// Every BGM's cue is its entry of the system sound's list; BGMs 0-5 are unlocked.
class MusicUiCtrlTest : public TestSupport::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        variables.region("sys_var").i32("FieldBGM", -1).i32("EnemyBattleBGM", -1).i32("BossBattleBGM", -1);
        element("Music", {.name = "wnd_music"});
        for (int i = 0; i < 3; ++i) {
            element("Music", {.name = "music_panel_00",
                              .index = i,
                              .animations = {Anim("onLoop", 20, true), Anim("offLoop", 20, true)}});
        }
        // Away from the resting mouse cursor: the pad drives the screen unless a test moves the mouse.
        areas.assign(240, {1000, 1000, 1010, 1010});

        TestSupport::GameTextBlockWriter system;
        system.add("MUSIC_DEFAULT", "Default")
            .add("MUSIC_TOP_KEY_HELP", "top keys")
            .add("MUSIC_KEY_HELP", "list keys")
            .add("MUSIC_DEFAULT_RESET", "Reset the music?")
            .add("GALLARY_LOCK_ITEM", "Locked")
            .add("YES", "Yes")
            .add("NO", "No");
        for (const char* item : {"Field", "Enemy", "Boss"}) {
            system.add("MUSIC_ITEM", item);
        }
        for (int id = 0; id < 16; ++id) {
            music.add("MUSIC_TITLE", numbered("title %d", id)).add("MUSIC_HELP", numbered("help %d", id));
        }
        common.Init();
        common.gameCom = &game;
        systemTexts = system;
        bgms = {{0, 0, 0, "bgm_00"}, {0, 1, 0, "bgm_01"}, {0, 2, 0, "bgm_02"}, {0, 3, 1, "bgm_03"},
                {0, 4, 1, "bgm_04"}, {1, 5, 0, "bgm_05"}, {2, 6, 0, "bgm_06"}};
    }
    void TearDown() override {
        parent.destroyChildren();
        CXmlReader::SetSystemDocumentPack(nullptr);
        ScreenFixture::TearDown();
        sounds.reset();
        common.Release();
    }
    void releaseScreens() override { screen.Release(); }

    // Writes the document, the screen and the texts, unlocks BGMs 0-5 and builds the screen.
    void build(TestSupport::MusicTableWriter& table) {
        touchAreas(areas);
        TestSupport::DataPackWriter documents;
        documents.addDocument("Music", "BGM", table.build());
        TestSupport::writeBytes("GameData/XmlScript.cat", documents.build());
        documentCatalog.Initialize(1u << 20);
        CFileCatalog::Entry* xml = documentCatalog.Request("XmlScript", "cat", "XmlScript.cat", true);
        ASSERT_TRUE(TestSupport::pollUntilLoaded(documentCatalog));
        CXmlReader::SetSystemDocumentPack(xml);
        loadScreens();
        for (const char* language : {"ja", "en"}) {
            texts.addGameTexts(language, {systemTexts, {}, {}, {}, music});
        }
        texts.boot();
        for (int id = 0; id <= 5; ++id) {
            game.SetFlag(numbered("OpenBGM%02d", id).c_str(), 1);
        }
        sounds = std::make_unique<TestSupport::ScreenSounds>(game, manager.get(), cues());
        sounds->sound.PlaySituationBgm("bgm_10", 0);
        screen.Init();
        screen.Load(&catalog, "Music");
        screen.Setup();
        ASSERT_TRUE(screen.IsBuilt());
    }
    void build() {
        TestSupport::MusicTableWriter table;
        for (const auto& bgm : bgms) {
            table.bgm(bgm);
        }
        build(table);
    }
    // Opened as its owner opens it.
    void open() {
        screen.screenState = 0;
        screen.Open();
        run();
    }
    static std::vector<TestSupport::CueSpec> cues() {
        std::vector<TestSupport::CueSpec> list;
        for (const char* se :
             {"sys_cursor_1", "sys_cancel_1", "sys_ng_1", "sys_decision_2", "sys_window_open_1"}) {
            list.push_back({se, 1});
        }
        for (const char* bgm : BgmList()) {
            list.push_back({bgm, 100});
        }
        return list;
    }
    // Frames of the screen with the common screen after it, as the UI task runs them.
    void run(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            MouseInput::frame();
            screen.Update(1.0f);
            common.Update(1.0f);
            frame();
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.held = row.repeated = 0;
        }
    }
    // The BGM list of the cursor's situation, opened with the pad and settled.
    void openList() {
        press(kDecide);
        run(2);
        ASSERT_EQ(screen.state, CMusicTable::kBgmList);
        ASSERT_EQ(common.commonWindow.mode, 5);
    }
    std::vector<std::string> bgmStarts() const { return sounds->audio->cuesOn(kBgmTrack); }
    std::vector<std::string> startsSince(std::size_t before) const {
        const std::vector<std::string> all = bgmStarts();
        return {all.begin() + std::ptrdiff_t(std::min(before, all.size())), all.end()};
    }
    long count(const std::vector<std::string>& cues, const std::string& cue) const {
        return std::count(cues.begin(), cues.end(), cue);
    }
    std::string panelName(int situation) { return slotText(screen.table.GetPanel(situation), 1); }

    std::vector<std::array<std::int32_t, 4>> areas;
    std::vector<TestSupport::MusicTableWriter::Bgm> bgms;
    TestSupport::GameTextBlockWriter systemTexts;
    TestSupport::GameTextBlockWriter music;
    TestSupport::TextPackFolder texts;
    CFileCatalog documentCatalog;
    CCommonUiCtrl common;
    std::unique_ptr<TestSupport::ScreenSounds> sounds;
    CMusicUiCtrl screen{&game};
    TestSupport::RecordingTask parent;
};

TEST_F(MusicUiCtrlTest, OnlyBgmElementsAreFiledInDocumentOrderAtMost64PerList) {
    TestSupport::MusicTableWriter table;
    // A group element holding BGMs, an element of another tag, a BGM of a list that does not exist and
    // 70 BGMs of the field's second list.
    const auto group = table.document.element(table.document.root(), 9);
    table.bgm({0, 1, 0, "bgm_01"}, group);
    table.bgm({1, 5, 1, "bgm_05"}, group);
    table.document.element(table.document.root(), 4);
    table.bgm({0, 3, 0, "bgm_03"});
    table.bgm({2, 6, 2, "bgm_06"});
    for (int k = 0; k < 70; ++k) {
        table.bgm({0, k % 16, 1, "bgm_00"});
    }
    build(table);

    const auto& records = screen.table.GetReader().GetRecords();
    ASSERT_EQ(records.size(), 74u) << "no record for the root, the group or the other tag";
    EXPECT_EQ(records[0].id, 1);
    EXPECT_EQ(records[1].situation, 1);
    EXPECT_EQ(records[2].id, 3);
    EXPECT_STREQ(records[2].cue, "bgm_03");

    const CMusicTable& music = screen.table;
    EXPECT_EQ(music.GetCount(0, 0), 2) << "the field's first list holds BGMs 1 and 3 only";
    EXPECT_EQ(music.GetEntry(0, 0, 0).index, 1);
    EXPECT_EQ(music.GetEntry(0, 0, 1).index, 3);
    EXPECT_STREQ(music.GetEntry(0, 0, 1).name, "title 3");
    EXPECT_STREQ(music.GetEntry(0, 0, 1).spare, "bgm_03");
    EXPECT_EQ(music.GetEntry(0, 0, 1).enabled, 1);
    EXPECT_EQ(music.GetCount(0, 1), 64);
    EXPECT_EQ(music.GetEntry(0, 1, 63).index, 63 % 16);
    EXPECT_EQ(music.GetEntry(0, 1, 6).enabled, 0) << "BGM 6 is locked";
    EXPECT_EQ(music.GetCount(1, 1), 1);
    EXPECT_EQ(music.GetCount(2, 0) + music.GetCount(2, 1), 0);
}

TEST_F(MusicUiCtrlTest, AMissingElementOrDocumentLeavesTheScreenUnbuilt) {
    element("MusicWithoutPanels", {.name = "wnd_music"});
    build();
    CMusicUiCtrl broken{&game};
    broken.Init();
    broken.Load(&catalog, "MusicWithoutPanels");
    try {
        broken.Setup();
        ADD_FAILURE() << "built without its panels";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    EXPECT_FALSE(broken.IsBuilt());
    EXPECT_EQ(CMusicUiCtrl::GetInstance(), &broken) << "still the screen its owner finds";
    broken.screenState = 0;
    broken.Open();
    EXPECT_EQ(broken.state, -1) << "an unbuilt screen never opens";
    broken.Release();

    CXmlReader::SetSystemDocumentPack(nullptr);
    screen.Release();
    screen.Init();
    screen.Load(&catalog, "Music");
    EXPECT_ANY_THROW(screen.Setup());
    EXPECT_FALSE(screen.IsBuilt());
}

TEST_F(MusicUiCtrlTest, APanelNamesTheChosenBgmAndAnythingElseSavedIsTheDefault) {
    build();
    const struct {
        std::int32_t saved;
        const char* shown;
    } cases[] = {{-1, "Default"}, {200, "Default"}, {-7, "Default"}, {51, ""}, {3, "title 3"}};
    for (const auto& c : cases) {
        game.SetVar("FieldBGM", c.saved);
        open();
        EXPECT_EQ(panelName(0), c.shown) << c.saved;
        EXPECT_EQ(panelName(1), "Default");
    }
    EXPECT_EQ(slotText(screen.table.GetPanel(2), 0), "Boss");
}

TEST_F(MusicUiCtrlTest, TheSituationCursorWrapsWithOneCursorSoundAndLightsItsPanel) {
    build();
    open();
    const auto cursorSounds = [&] { return count(sounds->audio->cuesOn(kSeTrack), "sys_cursor_1"); };
    EXPECT_TRUE(screen.table.GetPanel(0)->IsCurrentAnim("onLoop"));
    repeat(kUp);
    run();
    EXPECT_EQ(screen.table.cursor.value, 2);
    EXPECT_EQ(cursorSounds(), 1);
    EXPECT_TRUE(screen.table.GetPanel(2)->IsCurrentAnim("onLoop"));
    EXPECT_TRUE(screen.table.GetPanel(0)->IsCurrentAnim("offLoop"));
    repeat(kDown);
    run();
    EXPECT_EQ(screen.table.cursor.value, 0);
    EXPECT_EQ(cursorSounds(), 2);
    EXPECT_STREQ(common.hicPanel.GetText1(), "top keys");
}

TEST_F(MusicUiCtrlTest, ChoosingAnUnlockedBgmStoresItPlaysItAndNamesItsPanel) {
    build();
    open();
    openList();
    EXPECT_STREQ(common.commonWindow.items[0][1].name, "title 1");
    repeat(kDown);
    run();
    press(kDecide);
    run(2);
    EXPECT_EQ(game.GetVar("FieldBGM"), 1);
    EXPECT_EQ(screen.state, CMusicTable::kSituationSelect);
    EXPECT_EQ(sounds->audio->playingOn(kBgmTrack), "bgm_01") << "the field is the current situation";
    EXPECT_EQ(panelName(0), "title 1");
}

TEST_F(MusicUiCtrlTest, ALockedBgmIsRefusedAndNeitherChosenNorPreviewed) {
    bgms[2].id = 9; // the field's third BGM is locked
    build();
    open();
    openList();
    repeat(kDown);
    run();
    repeat(kDown);
    run();
    const std::size_t before = bgmStarts().size();
    for (std::uint32_t button : {kSquare, kDecide}) {
        press(button);
        run();
        EXPECT_EQ(sounds->effect(), "sys_ng_1");
        EXPECT_EQ(screen.state, CMusicTable::kBgmList);
    }
    EXPECT_EQ(game.GetVar("FieldBGM"), -1);
    EXPECT_EQ(bgmStarts().size(), before);

    // Unlocked while the screen stays set up: the next list takes it and closes on choosing it.
    press(kCancel);
    run(2);
    game.SetFlag("OpenBGM09", 1);
    openList();
    repeat(kDown);
    run();
    repeat(kDown);
    run();
    press(kDecide);
    run(12);
    EXPECT_EQ(game.GetVar("FieldBGM"), 9);
    EXPECT_EQ(screen.state, CMusicTable::kSituationSelect);
    EXPECT_EQ(common.commonWindow.mode, -1) << "the list closed with the choice";
}

TEST_F(MusicUiCtrlTest, TheSecondTabsHelpCountsTheFirstTabsEntries) {
    build();
    open();
    openList();
    EXPECT_STREQ(common.hicPanel.GetText0(), "help 0");
    EXPECT_STREQ(common.hicPanel.GetText1(), "list keys");
    repeat(kR1);
    run();
    repeat(kDown);
    run(2); // the help follows the window's cursor a frame later
    ASSERT_EQ(common.commonWindow.tab, 1);
    EXPECT_STREQ(common.hicPanel.GetText0(), "help 4") << "three entries in the first tab, row 1";
    press(kDecide);
    run(2);
    EXPECT_EQ(game.GetVar("FieldBGM"), 4);
}

TEST_F(MusicUiCtrlTest, LeavingTheListAfterPreviewsRestoresTheSituationsMusicOnce) {
    build();
    open();
    openList();
    for (int row = 0; row < 3; ++row) {
        press(kSquare);
        run();
        EXPECT_EQ(sounds->audio->playingOn(kBgmTrack), numbered("bgm_%02d", row));
        repeat(kDown);
        run();
    }
    const std::size_t before = bgmStarts().size();
    press(kCancel);
    run(2);
    EXPECT_EQ(startsSince(before), std::vector<std::string>{"bgm_10"});
    EXPECT_FALSE(screen.table.previewing);
    EXPECT_EQ(screen.state, CMusicTable::kSituationSelect);
    EXPECT_EQ(common.commonWindow.mode, -1) << "the window closed itself";
}

TEST_F(MusicUiCtrlTest, ChoosingAfterAPreviewStoresTheChoiceBeforeTheMusicComesBack) {
    const struct {
        int situation;
        const char* playing;
    } cases[] = {{0, "bgm_02"}, {1, "bgm_10"}};
    build();
    for (const auto& c : cases) {
        game.SetVar("FieldBGM", -1);
        open();
        if (c.situation == 1) {
            repeat(kDown);
            run();
        }
        openList();
        const std::int32_t row = c.situation == 0 ? 2 : 0;
        for (int i = 0; i < row; ++i) {
            repeat(kDown);
            run();
        }
        press(kSquare);
        run();
        press(kSquare);
        run();
        const std::size_t before = bgmStarts().size();
        press(kDecide);
        run(2);
        // The field's own choice starts once; another situation's choice brings the field's music back.
        EXPECT_EQ(startsSince(before), std::vector<std::string>{c.playing}) << c.situation;
        EXPECT_EQ(sounds->audio->playingOn(kBgmTrack), c.playing);
        EXPECT_EQ(game.GetVar(c.situation == 0 ? "FieldBGM" : "EnemyBattleBGM"), c.situation == 0 ? 2 : 5);
    }
}

TEST_F(MusicUiCtrlTest, YesOnTheResetQuestionClearsEveryChoiceAndNoOnlyCloses) {
    build();
    for (bool yes : {false, true}) {
        game.SetVar("FieldBGM", 2);
        game.SetVar("EnemyBattleBGM", 5);
        game.SetVar("BossBattleBGM", 6);
        sounds->sound.PlayBgm("bgm_02");
        open();
        press(kTriangle);
        run(2);
        ASSERT_EQ(screen.state, CMusicTable::kResetQuestion);
        ASSERT_EQ(common.commonWindow.mode, 1);
        EXPECT_EQ(common.commonWindow.cursor, 0) << "YES first";
        if (!yes) {
            repeat(kRight);
            run();
        }
        press(kDecide);
        run(3);
        EXPECT_EQ(screen.state, CMusicTable::kSituationSelect) << yes;
        for (const char* variable : {"FieldBGM", "EnemyBattleBGM", "BossBattleBGM"}) {
            EXPECT_EQ(game.GetVar(variable), yes                  ? -1
                                             : variable[0] == 'F' ? 2
                                             : variable[0] == 'E' ? 5
                                                                  : 6)
                << variable;
        }
        EXPECT_EQ(sounds->audio->playingOn(kBgmTrack), yes ? "bgm_10" : "bgm_02");
        EXPECT_EQ(panelName(0), yes ? "Default" : "title 2");
    }
}

TEST_F(MusicUiCtrlTest, AClickOnAListRowChoosesLikeTheDecideButton) {
    areas[222] = {0, 0, 100, 50}; // the list's first row
    build();
    open();
    openList();
    MouseInput::leftDown(50, 25);
    run();
    MouseInput::leftUp(50, 25);
    run();
    EXPECT_EQ(game.GetVar("FieldBGM"), 0);
    EXPECT_EQ(screen.state, CMusicTable::kSituationSelect);
}

// The music task: the screen opens once the info window has settled and the task reports once the player
// has left it; the screen's own state follows the table one frame behind.
TEST_F(MusicUiCtrlTest, TheMusicTaskReportsOnceThePlayerLeftAndTheTitleHasGone) {
    build();
    parent.appendChild(new TMusic(&game, 13));
    const auto tick = [&] {
        MouseInput::frame();
        parent.updateTree();
        common.Update(1.0f);
        frame();
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed = row.held = row.repeated = 0;
    };
    for (int i = 0; i < 5; ++i) {
        tick();
    }
    ASSERT_EQ(screen.state, CMusicTable::kSituationSelect);
    EXPECT_EQ(screen.screenState, 0);
    EXPECT_TRUE(screen.table.GetWindow()->isRendered());
    EXPECT_EQ(common.menuTitle.title, 8);
    press(kCancel);
    tick();
    EXPECT_EQ(sounds->effect(), "sys_cancel_1");
    for (int i = 0; i < 10 && parent.events.empty(); ++i) {
        tick();
    }
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{13});
    EXPECT_EQ(screen.state, CMusicTable::kClosed);
    EXPECT_EQ(screen.screenState, -1);
    EXPECT_FALSE(screen.table.GetWindow()->isRendered());
    EXPECT_EQ(common.menuTitle.state, -1);
}

} // namespace
