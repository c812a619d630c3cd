// The options by pad and mouse through the program's own WinMain: a volume, the window mode and a swapped
// key saved, found again by a second program in the same folder, and the swapped key in its stage.
#include "Game/Pawn/Pawn.h"
#include "Game/Scene/LicenseScene.h"
#include "Game/Script/FlowSet.h"
#include "Menu/OptionUiCtrl.h"
#include "Menu/TitleUiCtrl.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/OptionContent.h"
#include "SampleGame/OptionScreenWriter.h"
#include "SampleGame/SampleRoads.h"
#include "Ui/CommonUiCtrl.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Road;
using TestSupport::RoadPush;
using TestSupport::RoadTaps;

// The pointer put on a point of the 1920 x 1080 layout a few frames before the frame, where the window's
// client area (1920 x 1080 on the stand-in's monitor, framed or not) takes it pixel for pixel, and a left
// click there at the frame: the script's rows, as the player's mouse moves and clicks.
std::vector<std::pair<int, std::string>> clickRows(int frame, std::array<std::int32_t, 2> at) {
    return {{frame - 10, "- @" + std::to_string(at[0]) + "," + std::to_string(at[1])}, {frame, "Mouse_Left"}};
}

// The boot notice's logos: the frames each is drawn on the device with its picture from the notice's
// "license_logo" pack, as figure "logo-<picture>".
Looker noticeLogos() {
    auto pictures = std::make_shared<std::map<ID3D11ShaderResourceView*, HudPictures::Picture>>();
    return [pictures](const Look& look) {
        auto* notice = dynamic_cast<TLicenseScene*>(look.scene);
        if (notice == nullptr || look.device == nullptr) {
            return;
        }
        if (pictures->empty()) {
            std::vector<std::string> names;
            for (std::int32_t logo = 0; logo < CTitleUiCtrl::kLogoCount; ++logo) {
                names.emplace_back(CTitleUiCtrl::LogoItemName(logo));
            }
            *pictures = picturesOf(&notice->GetCatalog(), {{"license_logo", names}});
        }
        std::set<std::string> drawn;
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            for (ID3D11ShaderResourceView* view : draw.state.ps.resources) {
                if (const auto found = view != nullptr ? pictures->find(view) : pictures->end();
                    found != pictures->end()) {
                    drawn.insert(found->second.name);
                }
            }
        }
        for (const std::string& name : drawn) {
            const std::string figure = "logo-" + name;
            look.figure(figure, (look.figures->count(figure) != 0 ? look.figures->at(figure) : 0) + 1);
        }
    };
}

// Notes each change of what the options, the key configuration, the common window and the heroine show.
Looker watch() {
    auto last = std::make_shared<std::string>();
    return [last](const Look& look) {
        std::string now;
        if (COptionUiCtrl* option = COptionUiCtrl::GetInstance(); option != nullptr && option->open) {
            const COptionMenu& menu = option->menu;
            now += "option " + std::to_string(menu.state) + " page " + std::to_string(menu.page) + " item " +
                   std::to_string(menu.CurrentItem()) + " key " + std::to_string(menu.keyConfig.state) + ";";
        }
        if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
            now += " notice " + std::to_string(common->noticeWindow.state) + " window " +
                   std::to_string(common->commonWindow.mode) + " result " +
                   std::to_string(common->commonWindow.result);
        }
        if (COptionUiCtrl* option = COptionUiCtrl::GetInstance(); option != nullptr && option->open) {
            COptionMenu& menu = option->menu;
            // The master volume's gauge as drawn: its end joint stands 39.8 units left per step below 10.
            if (menu.state == 0 && menu.firstItem == 0) {
                CScriptUi* row = menu.panels[1][0];
                const float end = row->GetJointPose(row->GetJointIndex("gauge_end")).m[0][3];
                now += " gauge " + std::to_string(static_cast<int>(std::lround(end * 10.0f)));
                // The full-volume mark as the draw takes it (the element's copy for the draw).
                now += " mark " +
                       std::to_string(row->GetJointVisible(row->GetJointIndex(TestSupport::kOptionFullMark)));
            }
            // The first two actions' pad buttons as their cells show them, then the first action's key
            // and mouse button.
            if (menu.keyConfig.state == 2) {
                const auto cell = [&menu](std::size_t panel) {
                    const char* text = menu.keyConfig.panels[panel]->GetFontInfo().GetSlot(0).text;
                    return std::string(text != nullptr ? text : "");
                };
                now += " cells " + cell(0) + "," + cell(1) + " first " + cell(12) + "," + cell(24);
            }
        }
        // What the options change beyond the screen: the system sounds' volume on the sound stand-in and
        // the window's frame in the window stand-in.
        now += " kit volume " + std::to_string(std::lround(trackVolumeOnKit("sys_se") * 100.0f));
        now += " frame " + windowFrame();
        if (TPawn* heroine = FlowCommand::GetPlayerPawn()) {
            const char* action = nullptr;
            heroine->Send("GetActionName", &action);
            now += std::string(" heroine ") + (action != nullptr ? action : "");
        }
        if (now != *last) {
            look.note(std::to_string(look.frame) + ":" + now);
            *last = now;
        }
    };
}

// A script: nothing held at first, the decide button through the notices and the title, then one push
// of each button at its frame.
std::string roadScript(const std::vector<std::pair<int, const char*>>& pushes,
                       const std::vector<std::pair<int, std::string>>& clicks = {}) {
    std::vector<std::pair<int, std::string>> rows(clicks);
    for (const auto& [frame, button] : pushes) {
        rows.emplace_back(frame, button);
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto& one, const auto& other) { return one.first < other.first; });
    std::string script = "0 -\n" + RoadTaps("Pad_R_Down", 10, 830, 30);
    for (const auto& [frame, button] : rows) {
        script += RoadPush(button.c_str(), frame);
    }
    return script;
}

std::string roadFile(const GameFolder& folder, const char* name, const std::string& script) {
    const std::string path = std::string("roads/") + name;
    std::ofstream(folder.root / path) << script;
    return path;
}

::testing::AssertionResult drewAll(const RunReport& run, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        if (std::find(run.texts.begin(), run.texts.end(), text) == run.texts.end()) {
            return ::testing::AssertionFailure() << "\"" << text << "\" was not drawn";
        }
    }
    return ::testing::AssertionSuccess();
}

// Every refusal is one the sample game's first runs have yet.
::testing::AssertionResult onlyKnownRefusals(const RunReport& run) {
    for (const std::string& refused : refusals(run.log)) {
        if (std::find(kNotCarriedYet.begin(), kNotCarriedYet.end(), refused) == kNotCarriedYet.end()) {
            return ::testing::AssertionFailure() << refused << " refused";
        }
    }
    return ::testing::AssertionSuccess();
}

constexpr int kFirstLimit = 2100;
constexpr int kSecondLimit = 1900;
// The master volume's gauge end (tenths of a unit): full, and three steps down.
constexpr const char* kFullGauge = "gauge 10";
constexpr const char* kSevenGauge = "gauge -1184";
// The full-volume mark of the master volume's row, by its behaviour rule: shown while full, gone below.
constexpr const char* kFullMarked = "gauge 10 mark 1";
constexpr const char* kSevenUnmarked = "gauge -1184 mark 0";

// From a fresh folder, by pad: the main menu's two notices are answered and the cursor goes up past quit
// onto the options. There the master volume goes down three steps; R1 twice turns to the system page,
// whose window mode opens its list: the third entry is chosen and the save question answered YES by
// the pad, its message OK. L1 turns back to the controls and the cursor goes down to the key
// configuration: the first action's pad button is captured as the second's (Y) and the exchange
// answered YES; backing out asks to save: YES, OK. The reset question is answered NO by the mouse, the
// options close and the menu's quit ends the program. A second program in the same folder opens the
// options and finds the volume and the exchanged buttons shown, then starts the story: in the stage the
// pad's Y button makes the heroine slash, the first action's move, which was X's.
TEST(OptionRoad, OptionsChangedByPadAndMouseAreSavedShownAfterARestartAndTheSwappedButtonWorksInTheStage) {
    GameFolder folder;
    const std::vector<std::pair<int, const char*>> first = {
        {870, "Pad_R_Down"},  {950, "Pad_R_Down"},  {1000, "Pad_L_Up"},   {1030, "Pad_L_Up"},
        {1060, "Pad_R_Down"}, {1100, "Pad_L_Left"}, {1115, "Pad_L_Left"}, {1130, "Pad_L_Left"},
        {1150, "Pad_R1"},     {1170, "Pad_R1"},     {1190, "Pad_R_Down"}, {1220, "Pad_L_Down"},
        {1235, "Pad_L_Down"}, {1260, "Pad_R_Down"}, {1300, "Pad_R_Down"}, {1340, "Pad_R_Down"},
        {1360, "Pad_L1"},     {1380, "Pad_L_Down"}, {1392, "Pad_L_Down"}, {1404, "Pad_L_Down"},
        {1416, "Pad_L_Down"}, {1428, "Pad_L_Down"}, {1440, "Pad_L_Down"}, {1460, "Pad_R_Down"},
        {1500, "Pad_R_Down"}, {1540, "Pad_R_Up"},   {1580, "Pad_R_Down"}, {1620, "Pad_R_Right"},
        {1670, "Pad_R_Down"}, {1710, "Pad_R_Down"}, {1740, "Pad_R_Up"},   {1820, "Pad_R_Right"},
        {1900, "Pad_L_Down"}, {1930, "Pad_R_Down"}};
    const RunReport run = playInProcess(
        folder.root,
        roadFile(folder, "options.txt", roadScript(first, clickRows(1780, TestSupport::kCommonNoAt))).c_str(),
        kFirstLimit, {watch(), noticeLogos()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    // The boot notice shows each of its four logos, fading in for a second before a press can cut it.
    for (std::int32_t logo = 0; logo < CTitleUiCtrl::kLogoCount; ++logo) {
        const auto shown = run.figures.find(std::string("logo-") + CTitleUiCtrl::LogoItemName(logo));
        EXPECT_GE(shown != run.figures.end() ? shown->second : 0, 60) << CTitleUiCtrl::LogoItemName(logo);
    }
    EXPECT_LT(run.frames, kFirstLimit) << "the menu's quit ends the program";
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_TRUE(onlyKnownRefusals(run));
    // The volume's gauge drops three steps; the list, the questions and their answers; the cells of
    // the first two actions exchange; the reset question's NO by the mouse leads back to the page.
    EXPECT_TRUE(
        notesInOrder(run, {kFullMarked, kSevenUnmarked, "option 2 page 2 item 12",
                           "option 10 page 2 item 12 key -1; notice 0 window 4",
                           "option 4 page 2 item 12 key -1; notice 0 window 1 result 0",
                           "option 4 page 2 item 12 key -1; notice 0 window 1 result 1", "option 5 page 2",
                           "option 8 page 1 item 11", "cells Pad X,Pad Y",
                           "window 1 result 1 cells Pad Y,Pad X", "option 4 page 1 item 11",
                           "option 5 page 1", "option 6 page 1 item 11 key -1; notice 0 window 1 result 0",
                           "option 6 page 1 item 11 key -1; notice 0 window 1 result 2",
                           "option 1 page 1 item 11", "option -1"}));
    EXPECT_TRUE(drewAll(run, {"entry 6",
                              "Sound",
                              "Master Volume",
                              "System",
                              "Window Mode",
                              "Window",
                              "Full Screen",
                              "Borderless",
                              "Save the settings?",
                              "Yes",
                              "No",
                              "The settings were saved.",
                              "OK",
                              "Key Config",
                              "Action 0",
                              "Pad X",
                              "Pad Y",
                              "Press a control.",
                              "Exchange the controls?",
                              "Reset every setting?"}));
    // The sound stand-in plays the system sounds at the master volume as it goes down, step by step; the
    // window loses its frame once the save question's YES applies the borderless mode, not before.
    EXPECT_TRUE(
        notesInOrder(run, {"gauge 10 mark 1 kit volume 100 frame framed", "kit volume 90 frame framed",
                           "kit volume 80 frame framed", "kit volume 70 frame framed",
                           "window 1 result 1 kit volume 70 frame framed",
                           "window 0 result 0 kit volume 70 frame popup"}));
    EXPECT_NE(readFile(folder.root / "GameData/Config.ini").find("WindowMode=1"), std::string::npos)
        << "the list's third entry is the stored mode 1";

    const std::vector<std::pair<int, const char*>> second = {
        {880, "Pad_L_Up"},       {910, "Pad_L_Up"},    {940, "Pad_R_Down"},  {1000, "Pad_R1"},
        {1020, "Pad_L_Down"},    {1032, "Pad_L_Down"}, {1044, "Pad_L_Down"}, {1056, "Pad_L_Down"},
        {1068, "Pad_L_Down"},    {1080, "Pad_L_Down"}, {1100, "Pad_R_Down"}, {1150, "Pad_R_Right"},
        {1190, "Pad_R_Right"},   {1240, "Pad_L_Down"}, {1270, "Pad_L_Down"}, {1300, "Pad_R_Down"},
        {1330, "Pad_R_Down"},    {1360, "Pad_R_Down"}, {1390, "Pad_R_Down"}, {1420, "Pad_R_Down"},
        {1625, "Pad_L1+Pad_R1"}, {1740, "XInput_Y"}};
    const RunReport again = playInProcess(
        folder.root, roadFile(folder, "again.txt", roadScript(second)).c_str(), kSecondLimit, {watch()});
    EXPECT_TRUE(endedInOrder(again)) << tail(again.log);
    EXPECT_EQ(undeclaredNames(again.log), std::vector<std::string>{});
    EXPECT_TRUE(onlyKnownRefusals(again));
    // The second program starts with the saved volume and the borderless window.
    EXPECT_TRUE(notesInOrder(again, {"kit volume 70 frame popup", kSevenGauge, "cells Pad Y,Pad X",
                                     "option -1", "stage cp01_lv00spt", "heroine Neutral", "heroine Slash"}));
    EXPECT_TRUE(drewAll(again, {"Master Volume", "Pad Y", "Pad X"}));
    for (const std::string& note : again.notes) {
        EXPECT_EQ(note.find("kit volume 100"), std::string::npos) << note;
        EXPECT_EQ(note.find("frame framed"), std::string::npos) << note;
    }
}

// From a fresh folder, by keyboard and mouse as well as pad: in the key configuration the first action's
// keyboard cell takes the Q key, which no action holds, and its mouse cell the wheel click, which action 12
// holds: the exchange is answered YES and the save question too. The cells show the new controls. Then the
// story's first chapter: in the stage the Q key makes the heroine slash, the first action's move, and the
// wheel click, the same action's button now, follows her slash with the second.
TEST(OptionRoad, AKeyAndAMouseButtonCapturedInTheKeyConfigWorkInTheStage) {
    GameFolder folder;
    const std::vector<std::pair<int, const char*>> pushes = {
        {870, "Pad_R_Down"},   {950, "Pad_R_Down"},   {1000, "Pad_L_Up"},     {1030, "Pad_L_Up"},
        {1060, "Pad_R_Down"},  {1100, "Pad_R1"},      {1130, "Pad_L_Down"},   {1142, "Pad_L_Down"},
        {1154, "Pad_L_Down"},  {1166, "Pad_L_Down"},  {1178, "Pad_L_Down"},   {1190, "Pad_L_Down"},
        {1210, "Pad_R_Down"},  {1260, "Pad_L_Right"}, {1290, "Pad_R_Down"},   {1340, "Key_Q"},
        {1390, "Pad_L_Right"}, {1420, "Pad_R_Down"},  {1470, "Mouse_Middle"}, {1530, "Pad_R_Down"},
        {1590, "Pad_R_Right"}, {1650, "Pad_R_Down"},  {1700, "Pad_R_Down"},   {1750, "Pad_R_Right"},
        {1800, "Pad_L_Down"},  {1830, "Pad_L_Down"},  {1860, "Pad_R_Down"},   {1890, "Pad_R_Down"},
        {1920, "Pad_R_Down"},  {1950, "Pad_R_Down"},  {1980, "Pad_R_Down"},   {2185, "Pad_L1+Pad_R1"},
        {2300, "Key_Q"},       {2400, "Mouse_Middle"}};
    const RunReport run = playInProcess(
        folder.root, roadFile(folder, "capture.txt", roadScript(pushes)).c_str(), 2500, {watch()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_TRUE(onlyKnownRefusals(run));
    EXPECT_TRUE(notesInOrder(run, {"first Key F,Mouse LEFTCLICK", "first Key Q,Mouse LEFTCLICK",
                                   "first Key Q,Mouse WHEELCLICK", "option -1", "heroine Neutral",
                                   "heroine Slash", "heroine Slash2"}));
    EXPECT_TRUE(drewAll(run, {"Press a control.", "Exchange the controls?", "Key Q", "Mouse WHEELCLICK"}));
}

} // namespace
