#pragma once
// The options screen on the screen kit: its frame, page icons, rows and arrows, the key configuration's
// grid, the "option_icon" pack and the touch areas of both; the real common screen for its questions,
// lists and help; the option variables of a new game and the "System" keys from a real settings file.

#include "Game/Main/WinMain.h"
#include "Menu/OptionUiCtrl.h"
#include "Platform/Windows/Profile.h"
#include "SampleGame/CommonScreenWriter.h"
#include "SampleGame/OptionContent.h"
#include "SampleGame/OptionScreenWriter.h"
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
        screen("option", OptionScreenWriter());
        std::vector<std::array<std::int32_t, 4>> areas(282, {0, 0, 0, 0});
        PlaceOptionTouchAreas(areas);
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
