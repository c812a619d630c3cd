#pragma once
// The "GameMode" screen on the screen kit: the story menu's and the chapter list's elements, the
// thumbnails and the time digits, the flow index of every chapter and mission, the touch areas and the
// texts of both pages, with the common screen over the game context. The file list names every pack, so
// a mode task can load the screen into its own catalogue.

#include "Game/Script/FlowIndex.h"
#include "Menu/MenuCommon.h"
#include "Menu/ScreenUiCtrls.h"
#include "Ui/CommonUiCtrl.h"
#include "tests/support/FlowIndexWriter.h"
#include "tests/support/ScreenKit.h"

#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport {

class GameModeFixture : public ScreenFixture {
protected:
    static constexpr std::uint32_t kRight = MenuPad::kRight;
    static constexpr std::uint32_t kLeft = MenuPad::kLeft;
    static constexpr std::uint32_t kUp = MenuPad::kUp;
    static constexpr std::uint32_t kDown = MenuPad::kDown;
    static constexpr std::uint32_t kCancel = MenuPad::kCancel;
    static constexpr std::uint32_t kDecide = MenuPad::kDecide;
    static constexpr std::uint32_t kR1 = MenuPad::kR1;
    static constexpr std::uint32_t kL1 = MenuPad::kL1;

    static std::string numbered(const char* pattern, int a) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, a);
        return name;
    }

    void SetUp() override {
        ScreenFixture::SetUp();
        const char* screen = "GameMode";
        std::vector<std::string> record;
        for (const char* unit : {"h", "m", "s"}) {
            for (int d = 0; d < 2; ++d) {
                record.push_back(std::string("time_num_") + unit + std::to_string(d));
            }
        }
        for (int d = 0; d < 9; ++d) {
            record.push_back(numbered("score_num_%02d", d));
        }
        element(screen, {.name = "ui_gamemode_mission_select",
                         .joints = {"thumbnail_img00"},
                         .animations = {Anim("in", 6)}});
        element(screen, {.name = "ui_gamemode_time", .joints = record, .animations = {Anim("in", 4)}});
        element(screen, {.name = "ui_gamemode_mission_list",
                         .animations = {Anim("anim0", 40, true), Anim("left", 4), Anim("right", 4)}});
        followUp(screen, "ui_gamemode_mission_list", "left", "anim0");
        followUp(screen, "ui_gamemode_mission_list", "right", "anim0");
        for (int k = 0; k < 4; ++k) {
            element(screen, {.name = "ui_gamemode_mission00",
                             .index = k,
                             .joints = {"select_arrow_l", "select_arrow_r"},
                             .animations = {Anim("loop", 20, true), Anim("off", 4)}});
        }
        std::vector<UiScriptWriter::Animation> strip;
        for (const char* clip :
             {"in", "00_out", "02_out", "03_out", "04_out", "01_00", "01_02", "02_03", "03_04"}) {
            strip.push_back(Anim(clip, 3));
        }
        element(screen, {.name = "ui_gamemode_difficulty", .animations = strip});
        element(screen, {.name = "ui_gamemode_window",
                         .joints = {"thumbnail_img00"},
                         .animations = {Anim("in", 4), Anim("out", 4)}});
        for (int k = 0; k < 2; ++k) {
            element(screen, {.name = "ui_gamemode_window_button00",
                             .index = k,
                             .joints = {"button_base", "button_mask", "button_gra", "button_inner",
                                        "button_pattern", "button_off"},
                             .animations = {Anim("push", 3)}});
        }
        element(screen, {.name = "ui_gamemode_difficulty_arrow",
                         .animations = {Anim("loop", 20, true), Anim("L", 2), Anim("R", 2)}});
        element(screen, {.name = "ui_gamemode_storymode",
                         .joints = {"j_dropdown00", "j_dropdown01", "j_dropdown02"},
                         .animations = {Anim("in", 6)}});
        for (int i = 0; i < 3; ++i) {
            element(screen, {.name = "ui_gamemode_storymode_menu00",
                             .index = i,
                             .animations = {Anim("on", 3), Anim("off", 3)}});
        }
        element(screen, {.name = "ui_gamemode_dropdown"});
        for (int i = 0; i < 5; ++i) {
            element(screen, {.name = "ui_gamemode_dropdown00",
                             .index = i,
                             .animations = {Anim("on", 3), Anim("off", 3), Anim("lock", 3)}});
        }
        std::vector<std::string> thumbnails;
        for (int i = 0; i < 25; ++i) {
            thumbnails.push_back(numbered("ui_gamemode_thumbnail_img%02d", i));
            thumbnails.push_back(numbered("ui_extra_thumbnail_img%02d", i));
        }
        imagePack("thumbnail_icon", thumbnails);
        std::vector<std::string> digits;
        for (int d = 0; d < 10; ++d) {
            digits.push_back(numbered("ui_action_time_num_%d", d));
        }
        imagePack("time_count", digits);
        // Requested with the screen, as a mode task's own catalogue takes them.
        screenFile(screen, "thumbnail_icon");
        screenFile(screen, "time_count");
        // Away from the resting mouse cursor: the pad drives these screens.
        touchAreas(std::vector<std::array<std::int32_t, 4>>(60, {1000, 1000, 1010, 1010}));

        GameTextBlockWriter system;
        system.add("CHAPTER_ID", "Chapter <ChapterID>")
            .add("CHAPTER_ID_FORMAT", "%d")
            .add("SURVIVAL_ID", "Mission <SurvivalID>")
            .add("SURVIVAL_ID_FORMAT", "%d")
            .add("DIFFICULTY_TITLE", "Level %s")
            .add("SURVIVAL_DIFF_TITLE", "Waves %s")
            .add("YES", "Yes")
            .add("NO", "No")
            .add("L1_BTN", "L1")
            .add("R1_BTN", "R1")
            .add("START_CHAPTER_MSG", "Start this chapter?")
            .add("START_SURVIVAL_MSG", "Start this mission?")
            .add("START_CONTINUE_MSG", "Continue?")
            .add("CHAPTER_HELP", "Pick a chapter")
            .add("CHAPTER_KEYHELP", "keys")
            .add("SURVIVAL_HELP", "Pick a mission")
            .add("SURVIVAL_KEYHELP", "keys")
            .add("STORY_KEYHELP_TOP", "keys")
            .add("STORY_KEYHELP_DIFF", "keys")
            .add("LOCKED_ITEM", "Locked");
        for (const char* d : {"Easy", "Normal", "Hard", "Violent", "Nightmare"}) {
            system.add("DIFFICULT", d);
        }
        for (const char* d : {"Short", "Long", "Endless"}) {
            system.add("SURVIVAL_DIFFICULT", d);
        }
        for (const char* b : {"New Game", "Continue", "Chapter Select"}) {
            system.add("STORY_BUTTON", b);
            system.add("STORY_HELP_UNLOCK", std::string("help ") + b);
        }
        for (const char* q : {"Start a new story?", "Overwrite the saved story?", "The story starts over."}) {
            system.add("STORY_START_DIALOG", q);
        }
        GameTextBlockWriter stages;
        for (int i = 0; i < 25; ++i) {
            stages.add(numbered("CHAPTER_TITLE_%03d", i), numbered("Chapter title %d", i));
            stages.add(numbered("CHAPTER_INFO_%03d", i), numbered("Chapter info %d", i));
            stages.add(numbered("SURVIVAL_TITLE_%03d", i), numbered("Mission title %d", i));
        }
        for (const char* language : {"ja", "en"}) {
            files.addGameTexts(language, {system, {}, {}, {}, {}, stages});
        }
        common.Init();
        common.gameCom = &game;
    }
    void TearDown() override {
        CFlowIndex::SetGlobal(nullptr);
        ScreenFixture::TearDown();
        common.Release();
    }

    // Writes every chapter and mission script into "flow_index" and publishes the index.
    void loadFlowIndex() {
        FlowIndexWriter writer;
        for (int i = 1; i <= 25; ++i) {
            writer.script(MakeFlowScriptName(i, 0, 0), "stage");
        }
        for (int i = 1; i <= 20; ++i) {
            writer.script(MakeFlowScriptName(i, 0, 1), "stage");
        }
        writer.script("global_behavior", "global");
        writeBytes("GameData/flow_index.cat", writer.build());
        flowCatalog.Initialize(1u << 20);
        flowCatalog.Request(CHashWrap("flow_index"), CHashWrap("cat"), "flow_index.cat", true);
        ASSERT_TRUE(pollUntilLoaded(flowCatalog));
        ASSERT_TRUE(LoadFlowIndex(&flowIndex, flowCatalog));
    }
    // Screens, texts and flow index loaded; every pack of the screens is also in the file list, where a
    // mode task's own catalogue finds it.
    void loadGameMode() {
        loadScreens();
        for (const auto& [name, pack] : packs) {
            files.listFile(name, name + ".cat");
        }
        files.boot();
        loadFlowIndex();
    }
    template <typename Screen> void setUp(Screen& screen) {
        screen.Init();
        screen.Load(&catalog, "GameMode");
        screen.Setup();
        ASSERT_TRUE(screen.IsBuilt());
    }
    // Frames of the screen with the common screen after it, as the UI task runs it; both see the frame's
    // buttons.
    template <typename Screen> void run(Screen& screen, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            MouseInput::frame();
            screen.Update(1.0f);
            common.Update(1.0f);
            frame();
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.held = row.repeated = 0;
        }
    }
    void open(const std::vector<int>& flags, const char* pattern) {
        for (int i : flags) {
            game.SetFlag(numbered(pattern, i).c_str(), 1);
        }
    }
    static std::string text(CScriptUi* element, int slot) {
        const char* shown = element->GetFontInfo().GetSlot(slot).text;
        return shown != nullptr ? shown : "(none)";
    }
    static bool jointShown(CScriptUi* element, const char* joint) {
        return element->GetJointVisible(element->GetJointIndex(joint)) != 0;
    }

    TextPackFolder files;
    CFileCatalog flowCatalog;
    CFlowIndex flowIndex;
    CCommonUiCtrl common;
};

} // namespace TestSupport
