#include "Menu/MainMenuUiCtrl.h"

#include "Game/Context/GameCom.h"
#include "Game/Save/SaveDataManager.h"
#include "Platform/Windows/Testing.h"
#include "Platform/Windows/User.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "tests/Menu/MainMenuFixture.h"
#include "tests/support/DisplayEnvironment.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kMenuUp = 1u << 0;
constexpr std::uint32_t kMenuDown = 1u << 2;
constexpr std::uint32_t kMenuDecide = 1u << 7;

class MainMenuTest : public TestSupport::MainMenuFixture {
protected:
    void SetUp() override {
        MainMenuFixture::SetUp();
        common.Init();
    }
    void TearDown() override {
        common.Release();
        MainMenuFixture::TearDown();
    }
    std::string slot(CScriptUi* element, int index) {
        const char* text = element->GetFontInfo().GetSlot(index).text;
        return text != nullptr ? text : "(none)";
    }
    CSaveDataPanel& panel() { return menu.menuList.savePanel; }
    // The list open and its panel in.
    void open() {
        menu.StartMainMenu();
        step(menu, 12);
    }
    // The joint's y in the strip's pose.
    float lineY() {
        CScriptUi* line = menu.background.GetLine();
        return line->GetJointPose(line->GetJointIndex("j_chara_line_top")).m[1][3];
    }

    CCommonUiCtrl common;
};

TEST_F(MainMenuTest, PlayTimeIsShownInHoursAndMinutesWithinItsLimits) {
    struct Case {
        std::int32_t seconds;
        std::int32_t hours;
        std::int32_t minutes;
    };
    for (const Case& c : {Case{700000, 167, 38}, Case{-10, 0, 0}, Case{3599, 0, 59}, Case{INT_MAX, 167, 38},
                          Case{INT_MIN, 0, 0}}) {
        std::int32_t hours = -1;
        std::int32_t minutes = -1;
        CSaveDataSummary::SplitPlayTime(c.seconds, hours, minutes);
        EXPECT_EQ(hours, c.hours) << c.seconds;
        EXPECT_EQ(minutes, c.minutes) << c.seconds;
    }
}

TEST_F(MainMenuTest, ThePanelShowsTimeMoneyAndTheLevelsOfOpenHeroinesOnlyOnceTheStoryHasStarted) {
    setUpMenu();
    game.SetVar("TotalPlayTime", 700000);
    game.SetVar("PlayerMoney", 1234);
    game.GetPlayerRecord(0, 0)[0] = 4;
    game.GetPlayerRecord(0, 2)[0] = 98;
    game.SetFlag("OpenCharacter02", 1);
    CScriptUi* data = panel().GetPanel();

    // A new game: the list opens and closes, the panel never shows.
    open();
    EXPECT_FALSE(data->isRendered());
    EXPECT_EQ(menu.menuList.state, 0);
    game.SetFlag("OpenChapter00", 1);
    step(menu, 12);
    EXPECT_TRUE(data->isRendered());
    EXPECT_EQ(panel().state, 1);
    EXPECT_EQ(slot(data, 0), "167:38");
    EXPECT_EQ(slot(data, 1), "1234 G");
    EXPECT_EQ(slot(data, 2), "Time");
    EXPECT_EQ(slot(data, 3), "Money");
    EXPECT_EQ(slot(data, 4), "Lv 5");
    EXPECT_EQ(slot(data, 5), "") << "a locked heroine shows no level";
    EXPECT_EQ(slot(data, 6), "Lv 99");
    EXPECT_STREQ(data->GetFontInfo().GetSlot(0).styleName, "SaveDataNoOut");
    EXPECT_STREQ(data->GetFontInfo().GetSlot(2).styleName, "SaveDataTitle");
    EXPECT_EQ(data->GetJointVisible(data->GetJointIndex("chara_00")), 1);
    EXPECT_EQ(data->GetJointVisible(data->GetJointIndex("chara_01")), 0);
    EXPECT_EQ(data->GetJointVisible(data->GetJointIndex("chara_02")), 1);

    // A heroine unlocked while the panel shows appears at once; money is refreshed every frame.
    game.SetFlag("OpenCharacter01", 1);
    game.SetVar("PlayerMoney", 7);
    step(menu);
    EXPECT_EQ(slot(data, 5), "Lv 1");
    EXPECT_EQ(slot(data, 1), "7 G");

    // Level texts are smaller in English.
    const int language = GetTextLanguage();
    for (const auto& [code, scale] : {std::pair{1, 0.425f}, std::pair{0, 0.5f}}) {
        SetTextLanguageCode(code);
        step(menu);
        for (int s = 4; s <= 6; ++s) {
            EXPECT_FLOAT_EQ(data->GetFontInfo().GetSlot(s).scale[0], scale) << code;
            EXPECT_FLOAT_EQ(data->GetFontInfo().GetSlot(s).scale[1], scale) << code;
        }
    }
    SetTextLanguageCode(language);
}

TEST_F(MainMenuTest, TheBackdropCyclesThroughTheOpenHeroinesRisingAndFading) {
    setUpMenu();
    game.SetFlag("OpenCharacter02", 1);
    menu.background.StartScroll(true);
    EXPECT_TRUE(menu.background.GetLine()->IsCurrentAnim("moveRight"));
    EXPECT_FLOAT_EQ(lineY(), 1100.0f);
    std::vector<std::int32_t> heroines{menu.background.heroine};
    std::vector<int> cycleStarts;
    for (int f = 1; f <= 3 * 1320 + 100; ++f) {
        menu.background.Update(1.0f);
        if (menu.background.heroine != heroines.back()) {
            heroines.push_back(menu.background.heroine);
        }
        if (menu.background.state == 2 && menu.background.time == 0.0f) {
            cycleStarts.push_back(f);
        }
        if (f == 50) {
            EXPECT_FLOAT_EQ(menu.background.alpha, 0.5f);
            EXPECT_FLOAT_EQ(lineY(), 1100.0f - 50.0f / 1200.0f * 2050.0f);
        }
        if (f == 1150) {
            EXPECT_FLOAT_EQ(menu.background.alpha, 0.5f);
        }
        if (f == 1250) {
            EXPECT_FLOAT_EQ(lineY(), -950.0f);
            EXPECT_EQ(menu.background.alpha, 0.0f);
        }
    }
    EXPECT_EQ(heroines, (std::vector<std::int32_t>{0, 2, 0, 2}));
    ASSERT_GE(cycleStarts.size(), 2u);
    EXPECT_EQ(cycleStarts[1] - cycleStarts[0], 1322) << "the cycle's 1320 frames and its two restart steps";
    const UI_JOINT_PARAM* illust = jointParam(*menu.background.GetLine(), "chara_illust");
    ASSERT_NE(illust, nullptr);
    EXPECT_EQ(illust->Color.w, menu.background.alpha);

    // The still backdrop hides the strip and keeps it at the bottom.
    menu.background.ShowStill();
    menu.background.Update(1.0f);
    EXPECT_FALSE(menu.background.GetLine()->isRendered());
    EXPECT_EQ(menu.background.state, 0);
}

TEST_F(MainMenuTest, ASaveWithoutAnyHeroineFlagKeepsTheHeroineInsteadOfSearchingForEver) {
    setUpMenu();
    game.SetFlag("OpenCharacter00", 0);
    menu.background.StartScroll(false);
    for (int f = 0; f < 1400; ++f) {
        menu.background.Update(1.0f);
    }
    EXPECT_EQ(menu.background.heroine, 0);
    EXPECT_EQ(menu.background.state, 2);
}

TEST_F(MainMenuTest, LockedEntriesArePassedOverAndALockedDecideIsRefused) {
    setUpMenu();
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cursor_1", 100}, {"sys_ng_1", 100}});
    game.SetFlag("OpenMenu00", 1);
    open();
    EXPECT_EQ(menu.menuList.cursor, 0);
    repeat(kMenuUp);
    step(menu);
    EXPECT_EQ(menu.menuList.cursor, 7);
    EXPECT_EQ(sounds.effect(), "sys_cursor_1");
    repeat(kMenuDown);
    step(menu);
    EXPECT_EQ(menu.menuList.cursor, 0);
    repeat(kMenuDown);
    step(menu);
    EXPECT_EQ(menu.menuList.cursor, 7);
    EXPECT_STREQ(common.hicPanel.GetText0(), "help 7") << "the entry's help follows the cursor";
    EXPECT_STREQ(common.hicPanel.GetText1(), "keys");
    EXPECT_EQ(common.menuTitle.title, 0);
    step(menu, 6);
    EXPECT_TRUE(item(0)->IsCurrentAnim("offLoop") || item(0)->IsCurrentAnim("off"));
    EXPECT_TRUE(item(7)->IsCurrentAnim("onLoop"));
    EXPECT_TRUE(item(3)->IsCurrentAnim("lock"));
    EXPECT_STREQ(item(3)->GetFontInfo().GetSlot(0).styleName, "PopFury36Gray");
    EXPECT_STREQ(item(7)->GetFontInfo().GetSlot(0).styleName, "MainMenu");
    EXPECT_EQ(slot(item(3), 0), "entry 3");

    game.SetFlag("OpenMenu00", 0);
    repeat(kMenuDown);
    step(menu);
    EXPECT_EQ(menu.menuList.cursor, 7) << "with every mode locked, quit is the only stop";
    game.SetFlag("OpenMenu00", 1);
    repeat(kMenuDown);
    step(menu);
    game.SetFlag("OpenMenu00", 0);
    press(kMenuDecide);
    step(menu);
    EXPECT_EQ(sounds.effect(), "sys_ng_1");
    EXPECT_EQ(menu.menuList.decided, 0);
    EXPECT_EQ(menu.menuList.state, 0);
}

TEST_F(MainMenuTest, AChosenEntryIsReportedOnlyAfterTheWindowHasClosed) {
    setUpMenu();
    game.SetFlag("OpenMenu03", 1);
    open();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(menu.busy, 1);
    for (CScriptUi* sakura : menu.menuList.sakura) {
        EXPECT_EQ(sakura->motionInstance().getFlags() & Xellib::CQmoInstance::kInterpolate, 0u)
            << "the petals play whole frames";
    }
    for (int i = 0; i < 3; ++i) {
        repeat(kMenuDown);
        step(menu);
    }
    ASSERT_EQ(menu.menuList.cursor, 3);
    press(kMenuDecide);
    step(menu);
    EXPECT_EQ(menu.menuList.decided, 4);
    EXPECT_EQ(menu.menuList.state, 1);
    int frames = 0;
    while (menu.menuList.state != -1 && frames < 30) {
        EXPECT_EQ(menu.busy, 1) << frames;
        step(menu);
        ++frames;
    }
    EXPECT_GE(frames, 9) << "the window's reversed \"in\" plays first";
    EXPECT_EQ(menu.busy, 1);
    step(menu);
    EXPECT_EQ(menu.busy, 0);
    EXPECT_EQ(menu.mode, CMainMenuUiCtrl::kAfterChoice);
    EXPECT_FALSE(menu.menuList.window->isRendered());

    // Back from the mode: the cursor stays, the save is asked again.
    menu.HideAll();
    menu.busy = 1;
    menu.mode = CMainMenuUiCtrl::kMenuList;
    menu.OpenMainMenu();
    menu.background.StartScroll(true);
    step(menu);
    EXPECT_EQ(menu.menuList.cursor, 3);
    EXPECT_EQ(menu.menuList.decided, 0);
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(menu.menuList.window->isRendered());
}

TEST_F(MainMenuTest, HoverMovesTheCursorOnlyOntoOpenEntries) {
    setUpMenu();
    game.SetFlag("OpenMenu00", 1);
    game.SetFlag("OpenMenu02", 1);
    open();
    TestSupport::MouseInput::move(10, 10);
    step(menu);
    struct Case {
        int x, y;
        std::int32_t cursor;
    };
    // Entry 2's second area, entry 1 (locked), quit, entry 0's first area.
    for (const Case& c : {Case{450, 230, 2}, Case{150, 170, 2}, Case{150, 530, 7}, Case{150, 110, 0}}) {
        TestSupport::MouseInput::move(c.x, c.y);
        step(menu);
        EXPECT_EQ(menu.menuList.cursor, c.cursor) << c.x << "," << c.y;
    }
}

} // namespace

namespace {

// Saved values are outside input: a damaged word is shown within its limits, never corrected in the
// image, and the image goes back to the file whole.
TEST_F(MainMenuTest, DamagedSavedValuesAreShownWithinTheirLimitsAndSavedBackAsLoaded) {
    variables.region("sys_var")
        .i32("RecordPlayTimeMax", 359999)
        .i32("TotalKillEnemy", 0)
        .i32("TotalKillStreak", 0)
        .i32("TextLanguage", 1);
    setUpMenu();
    TestSupport::RecordingTask root;
    auto* manager = new TSaveDataManager(&game, &variableCatalog);
    root.appendChild(manager);
    manager->BindHandlers(&hub);
    root.updateTree();

    const std::uint32_t playTime = imageOffset("TotalPlayTime");
    const std::uint32_t money = imageOffset("PlayerMoney");
    const std::uint32_t chapter = imageOffset("StoryChapter");
    struct Case {
        const char* what;
        std::uint32_t offset; // 0: the level word of heroine 0
        std::int32_t value;
        const char* time;
        const char* gold;
        const char* level;
    };
    const Case cases[] = {
        {"play time -1", playTime, -1, "0:00", "100 G", "Lv 4"},
        {"play time 2^31-1", playTime, INT_MAX, "167:38", "100 G", "Lv 4"},
        {"money -5", money, -5, "1:00", "0 G", "Lv 4"},
        {"level -3", 0, -3, "1:00", "100 G", "Lv 1"},
        {"level 2^31-1", 0, INT_MAX, "1:00", "100 G", "Lv 99"},
        {"chapter -2^31", chapter, INT_MIN, nullptr, nullptr, nullptr},
    };
    bool savedWhole = false;
    for (const Case& c : cases) {
        TestSupport::SaveImageWriter image;
        image.u32(playTime, 3600).u32(money, 100).recordWord(0, 0, 3);
        image.u8(imageOffset("OpenCharacter00"), 1);
        if (c.offset == 0) {
            image.recordWord(0, 0, c.value);
        } else {
            image.u32(c.offset, static_cast<std::uint32_t>(c.value));
        }
        loadSaveImage(image);
        const std::vector<std::uint8_t> loaded(game.GetSaveImage(),
                                               game.GetSaveImage() + CGameCom::kSaveImageSize);

        menu.StartMainMenu();
        step(menu, 12);
        EXPECT_EQ(menu.menuList.state, 0) << c.what;
        CScriptUi* data = panel().GetPanel();
        if (c.time == nullptr) {
            EXPECT_FALSE(data->isRendered()) << c.what << ": the story never started";
        } else {
            EXPECT_TRUE(data->isRendered()) << c.what;
            EXPECT_EQ(slot(data, 0), c.time) << c.what;
            EXPECT_EQ(slot(data, 1), c.gold) << c.what;
            EXPECT_EQ(slot(data, 4), c.level) << c.what;
        }
        // Only the checksum word was written.
        const std::uint8_t* now = game.GetSaveImage();
        for (std::uint32_t at = 0; at < CGameCom::kSaveImageSize; ++at) {
            if (now[at] != loaded[at] &&
                (at < CGameCom::kChecksumOffset || at >= CGameCom::kChecksumOffset + 4)) {
                ADD_FAILURE() << c.what << ": byte " << at << " changed";
                break;
            }
        }
        if (!savedWhole) {
            // The menu's save request reaches the file: the image, whole.
            std::vector<std::uint8_t> file;
            TestSupport::stepUntil([&] { return file.size() == CGameCom::kSaveImageSize; },
                                   [&] {
                                       root.updateTree();
                                       root.reapTree();
                                       std::ifstream in("savedata/SAVEDATA", std::ios::binary);
                                       file.assign(std::istreambuf_iterator<char>(in),
                                                   std::istreambuf_iterator<char>());
                                   });
            ASSERT_EQ(file.size(), CGameCom::kSaveImageSize);
            EXPECT_TRUE(std::equal(file.begin(), file.end(), game.GetSaveImage())) << "the image saved whole";
            savedWhole = true;
        }
        menu.HideAll();
    }
    root.destroyChildren();
}

} // namespace

namespace {

TEST_F(MainMenuTest, QuitAsksTheWindowAndOnlyYesClosesIt) {
    setUpMenu();
    TestSupport::declareDisplaySettings({});
    Xellib::Hardware::getInstance()->getSwapChain()->initialize();
    const HWND window = Xellib::Dx11Window::getInstance()->getWindowHandle();
    ASSERT_NE(window, nullptr);
    game.SetFlag("OpenMenu00", 1);
    open();
    repeat(kMenuUp);
    step(menu);
    ASSERT_EQ(menu.menuList.cursor, CMainMenuUiCtrl::kQuitEntry);
    const auto pump = [] {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
    };

    Platform::Windows::Testing::setMessageBoxPolicy([](const auto&) { return IDNO; });
    press(kMenuDecide);
    step(menu);
    pump();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(Xellib::Hardware::isQuitRequested());
    EXPECT_EQ(menu.menuList.state, 0) << "the menu keeps taking input";
    repeat(kMenuDown);
    step(menu);
    EXPECT_EQ(menu.menuList.cursor, 0);

    repeat(kMenuUp);
    step(menu);
    Platform::Windows::Testing::setMessageBoxPolicy([](const auto&) { return IDYES; });
    press(kMenuDecide);
    step(menu);
    pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(Xellib::Hardware::isQuitRequested());
    EXPECT_EQ(Platform::Windows::Testing::messageBoxCalls().size(), 2u);
    Xellib::Hardware::getInstance()->getSwapChain()->shutdown();
}

} // namespace

namespace {

// A text of the table is a format from data: it is read only with the arguments given.
class MainMenuHostileTextTest : public MainMenuTest {
protected:
    MainMenuHostileTextTest() { moneyFormat = "%s%s%n%s %d G %x" + std::string(80, '!'); }
};

TEST_F(MainMenuHostileTextTest, AMoneyFormatAskingForTextsShowsThemAsTextWithinItsBuffer) {
    setUpMenu();
    game.SetVar("PlayerMoney", 1234);
    game.SetFlag("OpenChapter00", 1);
    open();
    const std::string shown = slot(panel().GetPanel(), 1);
    EXPECT_EQ(shown.rfind("%s%s%n%s", 0), 0u) << shown;
    EXPECT_NE(shown.find("1234 G"), std::string::npos) << shown;
    EXPECT_EQ(shown.size(), 63u) << "cut at the text's buffer";
}

TEST_F(MainMenuTest, ADamagedSavedChapterIsLimitedToTheChaptersWhenTheMenuFirstOpens) {
    setUpMenu();
    for (const auto& [saved, selected] : {std::pair{99, 24}, std::pair{-7, 0}, std::pair{6, 6}}) {
        game.SetVar("SelectingChapterId", saved);
        menu.StartMainMenu();
        EXPECT_EQ(game.currentChapter, selected) << saved;
    }
}

} // namespace
