/*
 * Plays the options screen and its key configuration with simulated pad, mouse and keyboard input,
 * then checks the menu, the game variables, the settings file, the sound tracks and the window.
 * The usual path is build(), which reads the settings and loads the screens, then open(), then
 * goTo(), tap(), hold() and answer(), which run frames so that animations and questions settle. A
 * settings file must be written before build() to be read by it. Menu states 0 to 3 mean that the
 * page of that number takes input; the named states are an open list, question, message or grid,
 * or the closing.
 */
#include "Menu/OptionUiCtrl.h"

#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Main/WinMain.h"
#include "Game/Scene/Option.h"
#include "Menu/PauseUiCtrl.h"
#include "Platform/Input/Testing.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Windows/CursorTesting.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/Input/XInputPad.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Menu/OptionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using TestSupport::MouseInput;

// The helpers below need build() and open() first. An ASSERT that fails inside a helper ends that
// helper but not the test that called it, so the checks after it still run.
class OptionTest : public TestSupport::OptionFixture {
protected:
    // The volume each application track plays at now.
    std::map<std::string, float> trackVolumes() {
        // Read from the audio device instead of the game variables, so a test sees the volume that
        // was really applied, the master volume included.
        std::map<std::string, float> volumes;
        for (perid::audio::track* track : SoundManager::TAppAudio::Current()->device()->tracks()) {
            volumes[track->name()] = track->get_volume();
        }
        return volumes;
    }
    // The key configuration open on the grid, taking input.
    void openKeyConfig() {
        // Item 11 opens the grid in place of a list. The 14 frames cover its opening, after which
        // the grid's own state is 2, the one that takes input.
        goTo(11);
        tap(kDecide, 14);
        ASSERT_EQ(menu().state, COptionMenu::kKeyConfig);
        ASSERT_EQ(keys().state, 2);
    }
    CKeyConfigMenu& keys() { return menu().keyConfig; }
    // The grid's cursor on an action's cell (the grid scrolled as the player would).
    void cell(int action, int column) {
        // The action under the cursor is the first visible one plus the cursor's row, so the sum
        // stays right while the grid scrolls. The cursor is moved down and right here, not back: a
        // test that needs an earlier action goes up first. The limit of 22 ends the loop if the
        // cursor gets stuck.
        for (int i = 0; i < 22 && keys().firstAction + keys().cursorRow < action; ++i) {
            hold(kDown, 1);
        }
        for (int i = 0; i < 3 && keys().cursorColumn < column; ++i) {
            hold(kRight, 1);
        }
    }
    // The cell chosen and the capture waiting for a control.
    void startCapture(int action, int column) {
        // A capture first waits for the keys to be let go and then for a control; the four frames
        // carry it past that first step.
        cell(action, column);
        tap(kDecide, 4);
        ASSERT_EQ(keys().capture.state, CKeyCapture::kWaiting);
    }
    // The key stays down until it is set up again, and the program notices a change at the next
    // frame, so frames must run between down and up.
    void key(std::uint8_t code, bool down) { Platform::Input::Testing::setKey(code, down); }
    void rightClick() {
        // The press gets a frame of its own before the release; both in one frame could not be
        // told apart from no press at all. The 12 frames after it let a question open.
        MouseInput::move(1700, 1000);
        MouseInput::message(WM_RBUTTONDOWN, MK_RBUTTON, 1700, 1000);
        frames();
        MouseInput::message(WM_RBUTTONUP, 0, 1700, 1000);
        frames(12);
    }
};

// Text numbers do not follow the item order: item 15 uses text 22, item 16 text 17 and item 23
// goes back to text 5.
TEST_F(OptionTest, TextNumbersAndValueLimits) {
    struct Text {
        int item;
        int number;
    };
    for (const Text& c :
         {Text{0, 0}, Text{4, 4}, Text{5, 6}, Text{10, 11}, Text{11, 13}, Text{14, 16}, Text{15, 22},
          Text{16, 17}, Text{21, 23}, Text{23, 5}, Text{24, 25}, Text{39, 40}}) {
        EXPECT_EQ(OptionTextNumber(c.item), c.number) << c.item;
    }
    struct Clamp {
        int item;
        int value;
        int expected;
    };
    // Gauges and on/off items are brought to the nearest end of their range, and item 7 starts at
    // 1, so 0 becomes 1. List item 12 and the unknown item 40 have no limits here: 9 and 99 come
    // back unchanged.
    for (const Clamp& c : {Clamp{7, 0, 1}, Clamp{7, 6, 5}, Clamp{21, 11, 10}, Clamp{0, -1, 0},
                           Clamp{12, 9, 9}, Clamp{5, 2, 1}, Clamp{1, 11, 10}, Clamp{40, 99, 99}}) {
        EXPECT_EQ(ClampOptionValue(c.item, c.value), c.expected) << c.item << " " << c.value;
    }
}

TEST_F(OptionTest, StoredSettingsReadBackAsScreenValuesWithinRange) {
    build();
    // The cases share one set of variables and settings and are not reset in between, so a case
    // must store every key its own result depends on.
    struct Case {
        const char* what;
        std::function<void()> store;
        int item;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"1920 x 720: the first row of that height",
         [] {
             // A size mixed from two list rows still gives a row. Row 4 is 1280 x 720: here it is
             // found by its height, before the row of width 1920, and in the next case by its
             // width.
             Xellib::Config::set("System", "WindowWidth", 1920);
             Xellib::Config::set("System", "WindowHeight", 720);
         },
         13, 4},
        {"1280 x 1080: the width matches first",
         [] {
             Xellib::Config::set("System", "WindowWidth", 1280);
             Xellib::Config::set("System", "WindowHeight", 1080);
         },
         13, 4},
        {"window mode 1 is list entry 2", [] { Xellib::Config::set("System", "WindowMode", 1); }, 12, 2},
        {"vibration off shows the second choice", [this] { game.SetFlag("VibrationController", 0); }, 8, 1},
        {"frame rate 30 is entry 0", [] { Xellib::Config::set("System", "FPS", 30); }, 20, 0},
        {"shadow off", [] { Xellib::Config::set("System", "Shadow", 0); }, 16, 1},
        {"a volume that is no number reads as full", [&] { game.SetVarFloat("SndVolBGM", nan); }, 1, 10},
        {"a volume of 5 is full", [this] { game.SetVarFloat("SndVolBGM", 5.0f); }, 1, 10},
        {"a negative volume is silent", [this] { game.SetVarFloat("SndVolSE", -3.0f); }, 2, 0},
        {"a volume of 0.7", [this] { game.SetVarFloat("SndVolSE", 0.7f); }, 2, 7},
        {"a roll speed of 99", [this] { game.SetVar("CameraRollSpeedLevel", 99); }, 7, 5},
        {"the graphics preset", [] {}, 23, 2},
    };
    // ReadItem() reads the stored settings directly, so the screen need not be open.
    for (const Case& c : cases) {
        c.store();
        EXPECT_EQ(menu().ReadItem(c.item), c.expected) << c.what;
    }
    // Item 11 opens the key configuration and holds no value, and 41 lies past the last item, 39.
    // Both read as 0.
    EXPECT_EQ(menu().ReadItem(11), 0);
    EXPECT_EQ(menu().ReadItem(41), 0);
}

TEST_F(OptionTest, APresetChoiceIsTakenOnlyWhenTheSaveIsConfirmed) {
    // The empty text creates the GameData folder without a file, so the file's existence later
    // shows whether a save took place.
    settingsFile("");
    build();
    open();
    goTo(23);
    // Items 16 to 20 are the settings a preset changes. For the first four 0 is on and 1 is off;
    // for item 20 0 is 30 frames a second and 1 is 60.
    const std::vector<std::int32_t> before(menu().values.begin() + 16, menu().values.begin() + 21);
    EXPECT_EQ(before, (std::vector<std::int32_t>{0, 0, 0, 0, 1}));

    tap(kDecide);
    ASSERT_EQ(menu().state, COptionMenu::kList);
    tap(kDecide); // entry 0
    ASSERT_EQ(menu().state, COptionMenu::kSaveQuestion);
    answer(false);
    EXPECT_EQ(menu().state, 2);
    // The chosen entry waits in pendingChoice while the question is open, and -1 means that none
    // waits. A leftover entry could be applied by a later, unrelated Yes.
    EXPECT_EQ(menu().pendingChoice, -1);
    EXPECT_EQ(std::vector<std::int32_t>(menu().values.begin() + 16, menu().values.begin() + 21), before);
    EXPECT_FALSE(std::filesystem::exists("GameData/Config.ini"));
    EXPECT_EQ(saves, 0);

    // The first tap opens the list again and the second picks its entry 0, which brings the
    // question back.
    tap(kDecide);
    tap(kDecide);
    answer(true);
    EXPECT_EQ(menu().state, COptionMenu::kMessage);
    EXPECT_EQ(std::vector<std::int32_t>(menu().values.begin() + 16, menu().values.begin() + 21),
              (std::vector<std::int32_t>{1, 1, 1, 1, 0}));
    // The screen's 1 is stored as 0 for these keys, so the four values of 1 above appear in the
    // file as zeros.
    for (const char* key : {"Shadow", "Outline", "AnisotropicFiltering", "AntiAliasing"}) {
        EXPECT_EQ(fileKey(key), "0") << key;
    }
    EXPECT_EQ(fileKey("FPS"), "30");
    EXPECT_EQ(saves, 1) << "the save data is written";
    EXPECT_TRUE(
        std::equal(menu().values.begin() + 16, menu().values.begin() + 21, menu().snapshot.begin() + 16))
        << "the saved values are the new snapshot";
    tap(kDecide); // the message
    EXPECT_EQ(menu().state, 2);
}

TEST_F(OptionTest, TheMasterVolumeScalesEveryTrackAndTheGaugesKeepTheirRanges) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cursor_1", 100}});
    build();
    open();
    // Twelve steps are more than the gauge's ten, so this also shows that it stops at 0 and does
    // not wrap round.
    hold(kLeft, 12);
    EXPECT_EQ(value(0), 0);
    for (const auto& [track, volume] : trackVolumes()) {
        EXPECT_EQ(volume, 0.0f) << track;
    }
    // The master goes from 0 to 0.5. The music then drops from 1.0 by eight tenths.
    hold(kRight, 5);
    hold(kDown, 1);
    hold(kLeft, 8); // the music at 0.2
    std::map<std::string, float> volumes = trackVolumes();
    // A track plays at master times its own volume, 0.5 * 0.2 = 0.1 for the music, while SndVolBGM
    // keeps the unscaled 0.2. Storing the product would scale it again at the next apply.
    EXPECT_FLOAT_EQ(volumes["bgm"], 0.5f * 0.2f);
    EXPECT_FLOAT_EQ(volumes["sys_se"], 0.5f);
    EXPECT_FLOAT_EQ(volumes["talk"], 0.5f);
    EXPECT_FLOAT_EQ(game.GetVarFloat("SndVolBGM"), 0.2f);

    // Damaged saved volumes reach the tracks within 0..1.
    game.SetVarFloat("SndVolMaster", 5.0f);
    // A master of 5.0 counts as 1.0 and a voice volume that is no number counts as full, so the
    // talk track gets 1.0 * 1.0 and the music 1.0 * 0.2.
    game.SetVarFloat("SndVolVoice", std::numeric_limits<float>::quiet_NaN());
    game.ApplyOptionSettings();
    volumes = trackVolumes();
    EXPECT_FLOAT_EQ(volumes["talk"], 1.0f);
    EXPECT_FLOAT_EQ(volumes["bgm"], 0.2f);

    struct Range {
        int item;
        int low;
        int high;
    };
    // Twelve steps exceed both ranges, so each gauge is driven against its lower and then its
    // upper end.
    for (const Range& r : {Range{7, 1, 5}, Range{21, 1, 10}}) {
        goTo(r.item);
        hold(kLeft, 12);
        EXPECT_EQ(value(r.item), r.low) << r.item;
        hold(kRight, 12);
        EXPECT_EQ(value(r.item), r.high) << r.item;
    }
    // The variable's name is spelled this way in the game data. The loop above left item 21 at its
    // upper end, 10.
    EXPECT_EQ(game.GetVar("BrightnesslLevel"), 10);
}

TEST_F(OptionTest, PagesTurnRoundAndDecideOpensWhatTheItemHas) {
    build();
    open();
    // L1 on page 0 wraps to the last page, which starts at item 24, and R1 there wraps back to
    // page 0.
    tap(kL1, 2);
    EXPECT_EQ(menu().page, 3);
    EXPECT_EQ(menu().CurrentItem(), 24);
    tap(kR1, 2);
    EXPECT_EQ(menu().page, 0);
    hold(kUp, 1);
    hold(kDown, 9);
    EXPECT_EQ(menu().CurrentItem(), 4) << "page 0 stops at its fifth row";

    struct Case {
        int item;
        std::int32_t state;
    };
    // Items 12, 14 and 23 offer a list. Items 16 and 24 are plain choices, so deciding on them
    // goes straight to the save question.
    for (const Case& c : {Case{11, COptionMenu::kKeyConfig}, Case{12, COptionMenu::kList},
                          Case{14, COptionMenu::kList}, Case{23, COptionMenu::kList},
                          Case{16, COptionMenu::kSaveQuestion}, Case{24, COptionMenu::kSaveQuestion}}) {
        goTo(c.item);
        tap(kDecide, 14);
        EXPECT_EQ(menu().state, c.state) << c.item;
        tap(kCancel, 20); // out of the question, list or grid
        // The state is a page number again once the question, list or grid has gone.
        EXPECT_TRUE(menu().state >= 0 && menu().state <= 3) << c.item;
    }
}

TEST_F(OptionTest, LeavingAsksOnlyAfterAChangeAndYesPutsEverythingBack) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cancel_1", 100}, {"sys_cursor_1", 100}});
    // 30 frames a second differs from the default of 60, so the checks below can tell the value at
    // opening from a reset one.
    settingsFile("[System]\r\nFPS=30\r\n");
    texts.add("OPTION_CLOSE_DIALOG", "Discard the changes?");
    build();
    open();
    // Nothing was changed, so cancel starts the closing within this one frame and no question
    // opens.
    tap(kCancel, 1);
    EXPECT_EQ(menu().state, COptionMenu::kClosing);
    EXPECT_EQ(sounds.effect(), "sys_cancel_1");
    frames(14);
    EXPECT_EQ(menu().state, COptionMenu::kClosed);
    EXPECT_FALSE(option.menu.base->isRendered());

    option.screenState = 0;
    option.Open();
    frames(12);
    hold(kLeft, 3); // master 0.7
    // Two kinds of setting are edited, a game variable and a key of the settings file, because Yes
    // has to put back both.
    goTo(20);
    hold(kRight, 1); // 60 frames a second
    tap(kCancel);
    ASSERT_EQ(menu().state, COptionMenu::kCloseQuestion);
    EXPECT_STREQ(question(), GetSystemText("OPTION_CLOSE_DIALOG", 0));
    answer(false);
    EXPECT_EQ(menu().state, 2);
    EXPECT_EQ(value(0), 7) << "No keeps the edit";

    // A reset writes the defaults at once but keeps the snapshot and the file.
    tap(kReset);
    answer(true);
    EXPECT_EQ(menu().state, COptionMenu::kMessage);
    EXPECT_EQ(game.GetVar("CameraRollSpeedLevel"), 3);
    // The reset turns this flag off although the new game's variables start it at 1. That makes it
    // a good witness below, where leaving must bring the 1 back.
    EXPECT_EQ(game.GetFlag("DispCoolTimingUi"), 0);
    EXPECT_EQ(value(20), 1);
    EXPECT_EQ(readSettingsFile(), "[System]\r\nFPS=30\r\n");
    // The snapshot still holds entry 0, 30 frames a second. If the reset replaced it, leaving
    // would find no change and could not restore the old values.
    EXPECT_EQ(menu().snapshot[20], 0);
    tap(kDecide);

    tap(kCancel);
    ASSERT_EQ(menu().state, COptionMenu::kCloseQuestion);
    answer(true);
    EXPECT_EQ(menu().state, COptionMenu::kClosing);
    EXPECT_FLOAT_EQ(game.GetVarFloat("SndVolMaster"), 1.0f);
    // Starting from 0 makes a failed read show up as a wrong value.
    std::int32_t fps = 0;
    Xellib::Config::get("System", "FPS", fps);
    EXPECT_EQ(fps, 30) << "the value seen at opening";
    EXPECT_EQ(game.GetFlag("DispCoolTimingUi"), 1);
    frames(14);
    EXPECT_EQ(menu().state, COptionMenu::kClosed);
}

TEST_F(OptionTest, WindowModeEntry1IsTheBorderlessWindowAndFreesTheCursor) {
    build();
    // The window can switch its mode only through a swap chain, which build() does not set up; the
    // test shuts it down again at the end.
    Xellib::Hardware::getInstance()->getSwapChain()->initialize();
    // The cursor is confined first and this is checked, so that its freedom after the save can
    // come only from the mode change.
    Xellib::WmMouse::getInstance()->clipCursor(true);
    ASSERT_TRUE(Platform::Windows::Testing::cursorClip().has_value());
    open();
    goTo(12);
    tap(kDecide);
    // List entries and stored modes are not the same numbers: entry 1 is stored as mode 2, and
    // entry 2 as mode 1.
    hold(kDown, 1);
    tap(kDecide);
    answer(true);
    std::int32_t mode = -1;
    Xellib::Config::get("System", "WindowMode", mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(fileKey("WindowMode"), "2");
    EXPECT_FALSE(Platform::Windows::Testing::cursorClip().has_value());
    EXPECT_EQ(Xellib::Dx11Window::getInstance()->getMode(), 2) << "the window switched at once";
    Xellib::Hardware::getInstance()->getSwapChain()->shutdown();
}

TEST_F(OptionTest, AResetFollowsTheSystemLanguageWithAVoiceItHas) {
    // 10 is a language code, not a list entry. The text list has it as entry 2, so item 14 shows 2
    // while GetTextLanguage() gives 10; the voice list does not have it and falls back to entry 0,
    // code 0.
    SetSystemLanguageForTesting(10);
    build();
    open();
    tap(kReset);
    answer(true);
    EXPECT_EQ(value(14), 2);
    EXPECT_EQ(value(15), 0);
    EXPECT_EQ(GetTextLanguage(), 10);
    EXPECT_EQ(GetVoiceLanguage(), 0);
}

TEST_F(OptionTest, TheLastPageScrollsWithItsBarToItsLastItems) {
    build();
    open();
    tap(kL1, 2);
    // The drag is spread over frames, press, move and release, so that the bar sees the button
    // held while the mouse moves.
    MouseInput::leftDown(1620, TestSupport::OptionFixture::kScrollTop + 5);
    frames();
    MouseInput::move(1620, TestSupport::OptionFixture::kScrollBottom);
    frames();
    MouseInput::leftUp(1620, TestSupport::OptionFixture::kScrollBottom);
    frames();
    // Six rows fit on the screen, so the last page, items 24 to 39, can scroll until 34 is on top:
    // 39 - 6 + 1 = 34.
    EXPECT_EQ(menu().firstItem, 34) << "items 34-39 show";
    EXPECT_EQ(menu().state, 3) << "a drag decides nothing";
}

TEST_F(OptionTest, AClickOnAChoiceOrAGaugeSetsTheValueThere) {
    build();
    open();
    // The music gauge (row 1) pressed at 30 %: three tenths.
    const int y = kRowTop + kRowHeight + 20;
    // The point is x = 1000 + 400 * 3 / 10 = 1120 and y = 200 + 100 + 20 = 320, inside row 1,
    // which spans 300 to 399. The mouse rests there for a frame before the press.
    MouseInput::move(kGaugeLeft + kGaugeWidth * 3 / 10, y);
    frames();
    MouseInput::leftDown(kGaugeLeft + kGaugeWidth * 3 / 10, y);
    frames();
    MouseInput::leftUp(kGaugeLeft + kGaugeWidth * 3 / 10, y);
    frames();
    EXPECT_EQ(menu().cursorRow, 1);
    EXPECT_EQ(value(1), 3);
    EXPECT_EQ(menu().state, 0);

    // On/off rows: the second choice is 1 whatever it was, the first 0.
    goTo(5);
    // The second pass clicks a choice that is already set; a row that merely toggled would go back
    // to 0 there.
    for (int click = 0; click < 2; ++click) {
        MouseInput::leftDown(1250, kRowTop + 20);
        frames();
        MouseInput::leftUp(1250, kRowTop + 20);
        frames();
        EXPECT_EQ(value(5), 1);
    }
    MouseInput::leftDown(1050, kRowTop + 20);
    frames();
    MouseInput::leftUp(1050, kRowTop + 20);
    frames();
    EXPECT_EQ(value(5), 0);
    EXPECT_EQ(game.GetFlag("ReverseUpDownCamera"), 0);
}

TEST_F(OptionTest, DamagedSettingsFilesOpenOnDefaultsAndTheNextSaveWritesValidKeys) {
    // The explicit length of the first text keeps what follows its zero byte, where a plain C
    // string would end. This local list hides the fixture's member of the same name, which build()
    // still uses.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"garbage", std::string("\x89\xff\x00[Sys\x01tem]=\xfe\n==\r\n", 15)},
        {"a cut line", "[System]\r\nWindowMode=1\r\nWindowWid"},
        {"a number that is none", "[System]\r\nWindowWidth=abc\r\nWindowHeight=720\r\n"},
        {"outside the list", "[System]\r\nWindowWidth=1000\r\nFPS=45\r\nVSync=7\r\n"},
        {"a valid file", "[System]\r\nFPS=30\r\n"},
        {"no section", "WindowMode=2\r\nFPS=45\r\n"},
        {"empty", ""},
    };
    // The screens are built once, without a settings file; each case then repeats just the reading
    // of the settings.
    settingsFile("");
    build();
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        {
            // The inner block closes the stream, so the text is on disk before the settings are
            // loaded.
            std::ofstream file("GameData/Config.ini", std::ios::binary | std::ios::trunc);
            file << text;
        }
        // The start-up reads the file; the options open on what it read.
        Xellib::Config::resetForTesting();
        // The reset drops the declared keys as well as their values, so they are declared again
        // before the load, in the order build() uses.
        DeclareSystemSettings();
        Xellib::Config::load(CurrentSettingsPath());
        open();
        // The values are entry numbers in lists of ten sizes and three window modes; one outside
        // its list would have no row to show.
        EXPECT_GE(value(13), 0);
        EXPECT_LT(value(13), 10);
        EXPECT_GE(value(12), 0);
        EXPECT_LT(value(12), 3);
        // 30 frames a second is entry 0. A rate of 45, a missing key and a key outside the section
        // all end on the default 60, entry 1.
        EXPECT_EQ(value(20), text.find("FPS=30") != std::string::npos ? 0 : 1);
        // Deciding on item 16 without moving it is enough to open the save question, so the file
        // is rewritten from whatever the damaged one gave.
        goTo(16);
        tap(kDecide);
        answer(true);
        ASSERT_EQ(menu().state, COptionMenu::kMessage);
        // This table hides the keys() helper inside the loop. Width and height are checked
        // separately, not as a pair.
        const struct {
            const char* key;
            std::vector<std::string> allowed;
        } keys[] = {
            {"WindowMode", {"0", "1", "2"}},
            {"WindowWidth", {"640", "854", "960", "1024", "1280", "1440", "1600", "1920", "2560", "3840"}},
            {"WindowHeight", {"360", "480", "540", "576", "720", "810", "900", "1080", "1440", "2160"}},
            {"Shadow", {"0", "1"}},
            {"Outline", {"0", "1"}},
            {"AnisotropicFiltering", {"0", "1"}},
            {"AntiAliasing", {"0", "1"}},
            {"VSync", {"0", "1"}},
            {"FPS", {"30", "60"}},
            {"TextLanguage", {"-1", "0", "1", "2", "3", "4"}},
            {"VoiceLanguage", {"-1", "0", "1", "2", "3"}},
        };
        for (const auto& k : keys) {
            const std::string stored = fileKey(k.key);
            // A key the file never held reads as its default, which is valid.
            if (!stored.empty()) {
                EXPECT_NE(std::find(k.allowed.begin(), k.allowed.end(), stored), k.allowed.end())
                    << k.key << "=" << stored;
            }
        }
        // After the save nothing differs from the snapshot, so cancel closes without a question.
        // Close() then readies the screen for the next case's open().
        tap(kDecide); // the message
        tap(kCancel, 20);
        ASSERT_EQ(menu().state, COptionMenu::kClosed);
        option.Close();
    }
}

TEST_F(OptionTest, ASettingsFileThatCannotBeWrittenStaysAsItWasAndTheSaveDataIsStillWritten) {
    settingsFile("[System]\r\nFPS=60\r\n");
    build();
    // The file is written beside itself first: a folder in that place makes every write fail.
    std::filesystem::create_directories("GameData/Config.ini.tmp");
    open();
    goTo(20);
    // 30 frames a second is chosen but not in the file, so a file that still says 60 shows that
    // the failed write left it alone.
    hold(kLeft, 1);
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    // The error channel must be on before the save for the message to reach the standard output,
    // and the capture covers just the save.
    log.setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    tap(kDecide);
    answer(true);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("settings file not written"), std::string::npos) << logged;
    EXPECT_EQ(readSettingsFile(), "[System]\r\nFPS=60\r\n");
    // The failure stops neither the save data nor the message the player gets, so the two kinds of
    // storage do not depend on each other.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(menu().state, COptionMenu::kMessage);
}

namespace SettingsCopies {
// The settings file as a kill would leave it at each moment a new copy of it reached the disk.
std::vector<std::string> seen;
// Stands in for the file sync and gets the descriptor about to be synced. At that moment the new
// copy is written but has not yet replaced the old file. A plain function cannot capture anything,
// which is why the result goes to a variable outside it. Returning 0 reports success, so the save
// goes on.
int record(int descriptor) {
    std::error_code error;
    // Linux names a descriptor's file by the link in /proc/self/fd. With the error code an
    // unreadable link gives an empty path instead of an exception, and syncs of other files, such
    // as the save data, are passed over.
    const std::filesystem::path file =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
    if (!error && file.filename() == "Config.ini.tmp") {
        std::ifstream in("GameData/Config.ini", std::ios::binary);
        seen.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return 0;
}
} // namespace SettingsCopies

TEST_F(OptionTest, SavedSettingsReplaceTheWholeFileInOneStep) {
    const std::string before = "; the player's own note\r\n[System]\r\nFPS=60\r\nShadow=1\r\n";
    settingsFile(before);
    build();
    open();
    goTo(20);
    hold(kLeft, 1); // 30 frames a second
    goTo(16);
    hold(kRight, 1); // no shadows
    // The list outlives a single test, so it is emptied before the save it is to record.
    SettingsCopies::seen.clear();
    Platform::setFileSyncForTesting(&SettingsCopies::record);
    tap(kDecide);
    answer(true);
    // Taken out before the ASSERT below, which on failure would leave the test with the
    // replacement still in place.
    Platform::setFileSyncForTesting(nullptr);
    ASSERT_EQ(menu().state, COptionMenu::kMessage);
    // One copy for both keys, and until it replaced the old file that file was whole.
    EXPECT_EQ(SettingsCopies::seen, std::vector<std::string>{before});
    // The checks read both edited keys and the opening lines, so the save must change values
    // inside the old text and keep the player's comment.
    EXPECT_EQ(fileKey("FPS"), "30");
    EXPECT_EQ(fileKey("Shadow"), "0");
    EXPECT_EQ(readSettingsFile().rfind("; the player's own note\r\n[System]\r\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists("GameData/Config.ini.tmp"));
}

TEST_F(OptionTest, DamagedKeyConfigurationsOpenWithEveryControlInRange) {
    build();
    // 40 and -3 are no actions and 99 is no pad code. The grid has to replace them when it loads,
    // as they would otherwise be used as indexes.
    game.SetVar("KeyMouseConfig02", 40);
    game.SetVar("KeyMouseConfig00", -3);
    game.SetVar("KeyBtnConfig05", 99);
    menu().keyConfig.Load();
    for (const KeyAssignment& row : keys().assignments) {
        // Pad codes run from 0 to 24. Mouse buttons run from 0 to 3, with 3 the wheel, and -1
        // means none.
        EXPECT_LT(row.padCode, 25u);
        EXPECT_GE(row.mouseButton, -1);
        EXPECT_LT(row.mouseButton, 4);
    }
    EXPECT_EQ(keys().assignments[5].padCode, 19u) << "the action's default";
    EXPECT_FALSE(keys().IsChanged()) << "nothing was edited";
}

TEST_F(OptionTest, TheOptionsTaskReportsWhenThePlayerLeavesAndAfterTheReloadWhenTheVoiceChanged) {
    // A fixed step for each frame makes the frame counts below the same on every machine.
    setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    build();
    // From here frames() updates the parent's task tree, and the task in it updates the screen;
    // calling option.Update() too would advance it twice a frame.
    byTask = true;
    // The voice must differ from list entry 0, code 0, or the second pass would choose the voice
    // already in use and cause no reload.
    SetVoiceLanguageCode(1);
    for (const bool changeVoice : {false, true}) {
        SCOPED_TRACE(changeVoice);
        parent.events.clear();
        // 13 is the number the task reports to its parent when it ends, so it comes back in the
        // events below. The parent owns the task.
        parent.appendChild(new TOption(&game, 13));
        // The opening takes some frames, and the limit of 40 turns a screen that does not open
        // into a failed check instead of an endless loop.
        for (int i = 0; i < 40 && menu().state != 0; ++i) {
            frames();
        }
        ASSERT_TRUE(option.open);
        ASSERT_EQ(menu().state, 0);
        if (changeVoice) {
            goTo(15);
            tap(kDecide); // the voice list, entry 0: Japanese
            tap(kDecide);
            answer(true);
            tap(kDecide); // the message
            EXPECT_EQ(GetVoiceLanguage(), 0);
        }
        tap(kCancel, 1);
        // Starts at 1 because the tap above already ran one frame.
        int waited = 1;
        for (; waited < 200 && parent.events.empty(); ++waited) {
            frames();
        }
        EXPECT_EQ(parent.events, std::vector<std::int32_t>{13});
        // The closing animation, then at once or after the 1.5 s of the reload.
        EXPECT_LT(waited, changeVoice ? 120 : 25);
        EXPECT_GT(waited, changeVoice ? 90 : 10);
        EXPECT_FALSE(option.open);
        EXPECT_EQ(option.screenState, -1);
        EXPECT_TRUE(common.IsInfoWindowShown()) << "the way back to the menu";
        // Removes the finished task before the next pass adds its own.
        parent.reapTree();
    }
}

TEST_F(OptionTest, LeftFromThePauseMenuTheOptionsShowNoInfoWindow) {
    setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    build();
    byTask = true;
    // The open pause menu is the condition that differs from the test above; its screen need not
    // be built, as the open flag is enough.
    CPauseUiCtrl pause;
    pause.Init();
    pause.open = true;
    parent.appendChild(new TOption(&game, 10));
    for (int i = 0; i < 40 && menu().state != 0; ++i) {
        frames();
    }
    ASSERT_EQ(menu().state, 0);
    tap(kCancel, 1);
    for (int i = 0; i < 40 && parent.events.empty(); ++i) {
        frames();
    }
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{10});
    EXPECT_FALSE(common.IsInfoWindowShown());
    EXPECT_FALSE(option.open);
}

// ---- key configuration ----

class KeyConfigTest : public OptionTest {
protected:
    // The order matters: the texts go in before build() packs them into the text files, and the
    // default keys are stored before Load() copies them into the grid. The tests then start on the
    // grid itself.
    void SetUp() override {
        OptionTest::SetUp();
        texts.add("KEY_MOUSE_WHEELSCROLL", "[wheel]").add("KEY_DIK_W", "[W]").add("KEY_DIK_F", "[F]");
        build();
        CGameCom::SetDefaultKeyConfig(&game);
        keys().Load();
        open();
        openKeyConfig();
    }
    // The texts lie row by row with three columns, pad, keyboard and mouse, so the keyboard text
    // of row 4 is number 4 * 3 + 1 = 13.
    std::string cellText(int row, int column) { return keys().cellTexts[row * 3 + column]; }
    // The wheel turned for an action's mouse cell and the exchange confirmed.
    void assignWheel(int action) {
        // Another action must hold the wheel, or it would be assigned without a question and the
        // check for one would fail. 120 is one notch of the wheel in Windows messages.
        startCapture(action, CKeyConfigMenu::kMouse);
        MouseInput::wheel(120);
        frames(12);
        ASSERT_EQ(keys().capture.state, CKeyCapture::kAsking);
        frames(12); // the question's "in"
        answer(true);
        frames(4);
    }
};

TEST_F(KeyConfigTest, TheTouchPadIsNamedBackHereWhileTheButtonTagsShowTheLeftStick) {
    // The grid and the button tags use separate name tables that disagree on pad code 15, so one
    // cannot replace the other.
    EXPECT_STREQ(keys().padNames.at(15), "KEY_PAD_BACK");
    EXPECT_STREQ(keys().ps4Names.at(15), "KEY_PS4_TOUCH");
    EXPECT_STREQ(keys().padNames.at(16), "KEY_PAD_BACK");
    EXPECT_STREQ(PadGlyphName(15), "KEY_PAD_LEFTSTICK_UP");
    EXPECT_STREQ(Ps4GlyphName(15), "KEY_PS4_TOUCH");
}

TEST_F(KeyConfigTest, AKeyHeldElsewhereIsExchangedAfterYesAndNothingChangesAfterNo) {
    // No comes first because it must leave the default keys, from which the Yes pass then starts.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        startCapture(0, CKeyConfigMenu::kKeyboard);
        key(0x11, true); // W, action 4's
        frames(3);
        key(0x11, false);
        frames(12);
        ASSERT_EQ(keys().capture.state, CKeyCapture::kAsking);
        frames(12); // the question's "in"
        answer(yes);
        frames(4);
        EXPECT_EQ(keys().state, 2);
        // Action 0 starts with 0x21, F, and action 4 with 0x11, W. Yes swaps the two, so neither
        // action is left without a key.
        EXPECT_EQ(keys().assignments[0].keyboardKey, yes ? 0x11 : 0x21);
        EXPECT_EQ(keys().assignments[4].keyboardKey, yes ? 0x21 : 0x11);
    }
    EXPECT_EQ(cellText(0, 1), "[W]");
    EXPECT_EQ(cellText(4, 1), "[F]");
    EXPECT_EQ(game.GetKeyBoardConfig(0), 0x21) << "stored only when the options are saved";
}

TEST_F(KeyConfigTest, TheKeyThatOpenedACaptureCountsOnlyOnceEveryKeyWasUp) {
    key(0x1C, true); // the key that confirmed the cell, still down
    // The cursor moves by pad buttons here, so the held key does not disturb it.
    cell(2, CKeyConfigMenu::kKeyboard);
    tap(kDecide, 10);
    EXPECT_EQ(keys().capture.state, 1) << "waiting for the keys to be let go";
    key(0x1C, false);
    frames(3);
    ASSERT_EQ(keys().capture.state, CKeyCapture::kWaiting);
    // A key that no action uses needs no exchange, so the capture ends without a question.
    key(0x10, true); // Q, held by none
    frames(6);
    key(0x10, false);
    frames(6);
    EXPECT_EQ(keys().assignments[2].keyboardKey, 0x10);
    EXPECT_EQ(keys().state, 2);
}

TEST_F(KeyConfigTest, MouseButtonsMoveBetweenActionsAndTheSaveStoresThem) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_ng_1", 100}, {"sys_cursor_1", 100}});
    // Actions 8-11 take no mouse button.
    cell(9, CKeyConfigMenu::kMouse);
    // The refusal is a sound alone: the grid keeps taking input and no capture starts.
    tap(kDecide, 2);
    EXPECT_EQ(sounds.effect(), "sys_ng_1");
    EXPECT_EQ(keys().state, 2);
    // From action 9 up to action 2, since cell() moves only downwards.
    hold(kUp, 7);

    // The right button, action 1's, for action 2: action 1 is left without one.
    startCapture(2, CKeyConfigMenu::kMouse);
    rightClick();
    ASSERT_EQ(keys().capture.state, CKeyCapture::kAsking);
    frames(12); // the question's "in"
    answer(true);
    frames(4);
    // An exchange hands over what the action had before. Action 2 had no mouse button, so action 1
    // receives -1, which the grid shows as a dash.
    EXPECT_EQ(keys().assignments[2].mouseButton, 1);
    EXPECT_EQ(keys().assignments[1].mouseButton, -1);
    EXPECT_EQ(cellText(1, 2), "-");

    // The wheel is button 3.
    hold(kUp, 2);
    assignWheel(0);
    // Action 0 gives its left button, 0, to action 3, which held the wheel until now.
    EXPECT_EQ(keys().assignments[0].mouseButton, 3);
    EXPECT_EQ(keys().assignments[3].mouseButton, 0);
    EXPECT_EQ(cellText(0, 2), "[wheel]");

    // Leaving asks to save; Yes stores the buttons by action.
    tap(kCancel, 30);
    ASSERT_EQ(menu().state, COptionMenu::kSaveQuestion);
    answer(true);
    // The index is the mouse button and the value is the action: button 1 belongs to action 2,
    // button 3 to action 0 and button 0 to action 3.
    EXPECT_EQ(game.GetKeyMouseConfig(1), 2);
    EXPECT_EQ(game.GetKeyMouseConfig(3), 0);
    EXPECT_EQ(game.GetKeyMouseConfig(0), 3);
    EXPECT_EQ(saves, 1);
}

TEST_F(KeyConfigTest, TheResetQuestionGivesTheWheelBackToItsAction) {
    // The wheel taken for action 0 and saved.
    assignWheel(0);
    // Cancel on a changed grid first closes it and then asks to save; the 30 frames cover both.
    tap(kCancel, 30);
    ASSERT_EQ(menu().state, COptionMenu::kSaveQuestion);
    answer(true);
    ASSERT_EQ(game.GetKeyMouseConfig(3), 0);
    // The message has to be closed first, or the reset button would not reach the page.
    tap(kDecide); // the saved message

    tap(kReset);
    answer(true);
    ASSERT_EQ(menu().state, COptionMenu::kMessage);
    EXPECT_EQ(game.GetKeyMouseConfig(3), 3);
    EXPECT_EQ(game.GetKeyMouseConfig(0), 0);
    // The reset must refresh the grid's own rows as well as the variables, or the next save from
    // the grid would store the old exchange again.
    EXPECT_EQ(keys().assignments[3].mouseButton, 3);
    EXPECT_EQ(keys().assignments[0].mouseButton, 0);
    // The next stage's bindings: the wheel acts as logical button 7 again.
    game.ApplyKeyConfig();
    // 0x80 is 1 << 7, the bit of logical button 7.
    EXPECT_EQ(Xellib::UnifiedPad::getInstance()->state().mouseMasks[Xellib::kMouseMaskWheel], 0x80u);
}

TEST_F(KeyConfigTest, APadButtonIsItsLowestBitAndAPressWithoutOneAssignsNothing) {
    startCapture(13, CKeyConfigMenu::kPad);
    // A key bound to a logical button brings no pad button.
    press(kDecide);
    // The press sets a logical button while no physical pad button is held, so the capture ends
    // and action 13 keeps its pad code 8.
    frames(6);
    EXPECT_EQ(keys().capture.state, CKeyCapture::kIdle);
    EXPECT_EQ(keys().assignments[13].padCode, 8u);

    startCapture(13, CKeyConfigMenu::kPad);
    // Two physical buttons are held, bits 16 and 20, and the lower one gives the code. The logical
    // press below is what makes the capture look at them.
    Xellib::XInputPad::getInstance()->getSlot(0).held = (1u << 16) | (1u << 20);
    press(1u << 16);
    frames(6);
    Xellib::XInputPad::getInstance()->getSlot(0).held = 0;
    frames(6);
    // Pad code 16 belongs to no action: assigned at once.
    EXPECT_EQ(keys().assignments[13].padCode, 16u);
    EXPECT_EQ(keys().state, 2);
}

} // namespace
