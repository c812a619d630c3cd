#pragma once
// The options screen on the screen kit: its frame, page icons, rows and arrows, the key configuration's
// grid, the "option_icon" pack and the touch areas of both; the real common screen for its questions,
// lists and help; the option variables of a new game and the "System" keys from a real settings file.

#include "Game/Main/WinMain.h"
#include "Menu/OptionUiCtrl.h"
#include "Platform/Windows/Profile.h"
#include "SampleGame/CommonScreenWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/KeyboardPad.h"
#include "Xellib/Source/System/Config.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/ScreenKit.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace TestSupport {

// The option screen's elements, through the fixture's own element, follow-up, file and pack calls.
inline void
writeOptionScreen(const std::function<void(const ScreenElement&)>& element,
                  const std::function<void(const std::string&, const std::string&)>& screenFile,
                  const std::function<void(const std::string&, const std::vector<std::string>&)>& pack) {
    const std::vector<UiScriptWriter::Animation> rowAnims = {
        Anim("onLoop", 20, true), Anim("offLoop", 20, true), Anim("left", 5), Anim("right", 5)};
    element({.name = "option_base",
             .joints = {"frame", "scroll_0", "scroll_1", "j_scrollBar_move", "j_scrollBar_size"},
             .animations = {Anim("in", 10), Anim("out", 10)}});
    for (int i = 0; i < 4; ++i) {
        element({.name = "option_icon",
                 .index = i,
                 .joints = {"option_icon_00"},
                 .animations = {Anim("onLoop", 20, true), Anim("offLoop", 20, true)}});
    }
    for (int i = 0; i < 6; ++i) {
        element({.name = "option_panel_00", .index = i, .animations = rowAnims});
        element({.name = "option_panel_01",
                 .index = i,
                 .joints = {"option_bar_frame", "option_bar_red", "option_bar_eff", "option_arrow_L",
                            "option_arrow_R", "gauge_end"},
                 .animations = rowAnims});
        element({.name = "option_panel_02", .index = i, .animations = rowAnims});
    }
    for (const char* arrow : {"option_arrow_r", "option_arrow_l"}) {
        element({.name = arrow, .animations = {Anim("loop", 20, true), Anim("on", 5)}});
    }
    element({.name = "keyconfig_base",
             .joints = {"j_scbar_top", "j_scbar_bottom"},
             .animations = {Anim("in", 10), Anim("loop", 20, true), Anim("out", 10)}});
    for (int k = 0; k < 36; ++k) {
        element({.name = "keyconfig_panel",
                 .index = k,
                 .animations = {Anim("onLoop", 20, true), Anim("offLoop", 20, true)}});
    }
    screenFile("option", "option_icon");
    pack("option_icon", {"option_icon_00", "option_icon_01", "option_icon_02", "option_icon_03"});
}

// The variables the options read and write, with a new game's values.
inline void declareOptionVariables(ScriptVariablePackWriter& variables) {
    variables.options().keyConfig(3);
    variables.region("sys_var").i32("TextLanguage", 1).i32("VoiceLanguage", 1);
    auto& flags = variables.region("sys_flag");
    flags.flag("LockonHold", 0);
    for (const char* name : {"DispCoolTimingUi", "DispWeaponUi", "DispPlayerHpUi", "DispComboUi",
                             "DispRenzetuUi", "DispInfoUi", "DispQuestClearUi", "DispBossHpUi",
                             "DispDemoJimakuUi", "DispKakeaiUi", "DispLockonUi", "DispDestinationUi",
                             "DispReloadFilterUi", "DispPinchFilterUi", "DispCoolFinishUi", "DispActUiAll"}) {
        flags.flag(name, 1);
    }
}

class OptionFixture : public ScreenFixture {
protected:
    // Touch areas of the pages and of the key configuration (1920 x 1080).
    static constexpr int kRowTop = 200;
    static constexpr int kRowHeight = 100;
    static constexpr int kGaugeLeft = 1000;
    static constexpr int kGaugeWidth = 400;
    static constexpr int kScrollTop = 200;
    static constexpr int kScrollBottom = 800;

    void SetUp() override {
        ScreenFixture::SetUp();
        declareOptionVariables(variables);
        writeOptionScreen(
            [this](const ScreenElement& e) { element("option", e); },
            [this](const std::string& s, const std::string& f) { screenFile(s, f); },
            [this](const std::string& p, const std::vector<std::string>& items) { imagePack(p, items); });
        std::vector<std::array<std::int32_t, 4>> areas(282, {0, 0, 0, 0});
        for (int row = 0; row < 6; ++row) {
            const int top = kRowTop + kRowHeight * row;
            const int bottom = top + kRowHeight - 10;
            areas[static_cast<std::size_t>(144 + row)] = {900, top, 960, bottom};
            areas[static_cast<std::size_t>(150 + row)] = {1420, top, 1480, bottom};
            areas[static_cast<std::size_t>(156 + row)] = {1000, top, 1150, bottom};
            areas[static_cast<std::size_t>(162 + row)] = {1200, top, 1350, bottom};
            areas[static_cast<std::size_t>(168 + row)] = {300, top, 1500, bottom};
            areas[static_cast<std::size_t>(174 + row)] = {kGaugeLeft, top, kGaugeLeft + kGaugeWidth, bottom};
        }
        areas[180] = {100, 100, 160, 160};
        areas[181] = {1760, 100, 1820, 160};
        for (int tab = 0; tab < 4; ++tab) {
            areas[static_cast<std::size_t>(182 + tab)] = {400 + 200 * tab, 100, 560 + 200 * tab, 160};
        }
        areas[186] = {1600, kScrollTop, 1640, kScrollBottom};
        areas[187] = {300, kRowTop, 1500, kScrollBottom};
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 12; ++row) {
                areas[static_cast<std::size_t>(244 + column * 12 + row)] = {
                    300 + 355 * column, 150 + 59 * row, 640 + 355 * column, 200 + 59 * row};
            }
        }
        areas[280] = {1500, 150, 1540, 858};
        areas[281] = {300, 150, 1400, 858};
        touchAreas(areas);
    }
    void releaseScreens() override {
        parent.destroyChildren();
        option.Release();
        common.Release();
    }

    // The settings file's text before the start-up reads it ("" leaves no file).
    void settingsFile(const std::string& text) {
        std::filesystem::create_directories("GameData");
        if (!text.empty()) {
            std::ofstream("GameData/Config.ini", std::ios::binary) << text;
        }
    }
    static std::string readSettingsFile() {
        std::ifstream in("GameData/Config.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A "System" key as the file holds it ("" when it holds none).
    static std::string fileKey(const char* key) {
        char text[64] = {};
        GetPrivateProfileStringA("System", key, "", text, sizeof text, CurrentSettingsPath().c_str());
        return text;
    }

    // The start-up's settings, the screens and texts loaded, the common screen and the options built.
    void build() {
        DeclareSystemSettings();
        Xellib::Config::load(CurrentSettingsPath());
        CommonScreenWriter writer;
        addScreen("Common", writer.scene);
        addResource("ui_script", "Common", writer.script.build());
        for (const char* language : {"Menutitle_ja", "Menutitle_en"}) {
            imagePack(language, {"menuTitle_04"});
        }
        loadScreens();
        for (const char* language : {"ja", "en"}) {
            files.addGameTexts(language, {texts});
        }
        files.boot();
        Xellib::DirectInput* input = Xellib::DirectInput::getInstance();
        input->initialize();
        Xellib::KeyboardPad::getInstance()->createDevice(input->getInterface());
        common.Init();
        common.Load(&catalog, "Common");
        common.Build(CCommonUiCtrl::kPriority);
        option.Init();
        option.Load(&catalog, "option");
        option.Setup();
        ASSERT_TRUE(option.IsBuilt());
    }
    // The options task's opening: the screen open and its first page taking input.
    void open() {
        option.open = true;
        option.screenState = 0;
        option.Open();
        frames(12);
        ASSERT_EQ(menu().state, 0);
    }
    // One frame as the program runs it: the mouse and keyboard, the options (the options task), the
    // common screen (the UI task), the engine; then the buttons let go.
    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            MouseInput::frame();
            Xellib::KeyboardPad::getInstance()->update();
            if (byTask) {
                parent.updateTree(); // the options task updates the screen
            } else {
                option.Update(1.0f);
            }
            common.Update(1.0f);
            frame();
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.held = row.repeated = 0;
        }
    }
    // Buttons for one frame, then frames until the screen settles.
    void tap(std::uint32_t bits, int settle = 12) {
        press(bits);
        frames(settle);
    }
    void hold(std::uint32_t bits, int times) {
        for (int i = 0; i < times; ++i) {
            repeat(bits);
            frames();
        }
    }
    // Answers the open question: YES is preselected, cancel answers NO.
    void answer(bool yes) { tap(yes ? kDecide : kCancel); }
    COptionMenu& menu() { return option.menu; }
    std::int32_t value(int item) { return menu().values[static_cast<std::size_t>(item)]; }
    const char* question() { return common.commonWindow.GetElements().window->GetFontInfo().GetSlot(0).text; }
    // The page of an item with the cursor on it (pages turned with R1, rows with down).
    void goTo(int item) {
        for (int i = 0; i < 4 && OptionItemTable[static_cast<std::size_t>(item)].page != menu().page; ++i) {
            tap(kR1, 2);
        }
        for (int i = 0; i < 16 && menu().CurrentItem() != item; ++i) {
            hold(menu().CurrentItem() < item ? kDown : kUp, 1);
        }
        frames(2);
        ASSERT_EQ(menu().CurrentItem(), item);
    }

    static constexpr std::uint32_t kUp = 1u << 0;
    static constexpr std::uint32_t kRight = 1u << 1;
    static constexpr std::uint32_t kDown = 1u << 2;
    static constexpr std::uint32_t kLeft = 1u << 3;
    static constexpr std::uint32_t kCancel = 1u << 4;
    static constexpr std::uint32_t kReset = 1u << 5;
    static constexpr std::uint32_t kDecide = 1u << 7;
    static constexpr std::uint32_t kR1 = 1u << 8;
    static constexpr std::uint32_t kL1 = 1u << 9;

    // The options task drives the screen instead of the test.
    bool byTask = false;
    RecordingTask parent;
    GameTextBlockWriter texts;
    TextPackFolder files;
    CCommonUiCtrl common;
    COptionUiCtrl option{&game};
};

} // namespace TestSupport
