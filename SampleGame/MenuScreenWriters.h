#pragma once
// The menu screens the story road passes through, each as the screen's code reads it: the main menu
// "MainMenu", the story menu and chapter list "GameMode" and the result screen "Result". The screen kit
// builds them in the screens' own tests; the sample data tree lays them out for the booted game.

#include "SampleGame/Writers/ScreenWriter.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The name the practice page shows for its zombie foe ("zk00_zmbman").
inline constexpr const char* kPracticeZombieName = "Zombie";

inline std::string numberedName(const char* pattern, int a) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, a);
    return name;
}

// "MainMenu": its list, sakura, save-data panel, backdrop and gallery elements, the frame, illustration
// and gallery images and the texts of its entries, help lines and save panel.
struct MainMenuScreenWriter : ScreenWriter {
    // The money text's format as the text table holds it.
    explicit MainMenuScreenWriter(const std::string& moneyFormat = "%d G") {
        // The list's window holds its eight entries, each on a joint of its own, so they show with it.
        std::vector<std::string> entryJoints;
        for (int i = 0; i < 8; ++i) {
            entryJoints.push_back(numberedName("j_menu_%02d", i));
        }
        elements.push_back(
            {.name = "ui_mainmenu_wnd", .joints = entryJoints, .animations = {anim("in", 10)}});
        for (int i = 0; i < 8; ++i) {
            elements.push_back({.name = "ui_mainmenu_menu00",
                                .index = i,
                                .joints = {"j_text_00"},
                                .animations = {anim("on", 5), anim("onLoop", 20, true), anim("off", 5),
                                               anim("offLoop", 20, true), anim("lock", 5)},
                                .parent = "ui_mainmenu_wnd",
                                .parentJoint = entryJoints[static_cast<std::size_t>(i)],
                                .slots = {{"j_text_00", "MainMenu"}}});
        }
        followUps.push_back({"ui_mainmenu_menu00", "on", "onLoop"});
        followUps.push_back({"ui_mainmenu_menu00", "off", "offLoop"});
        elements.push_back({.name = "ui_mainmenu_sakura2500", .animations = {anim("anim0", 40, true)}});
        for (const char* sakura :
             {"ui_mainmenu_sakura1680", "ui_mainmenu_sakura1250", "ui_mainmenu_sakura1000"}) {
            elements.push_back({.name = sakura, .animations = {anim("loop", 40, true)}});
        }
        // The save panel: play time, money, their titles and the three heroines' levels.
        elements.push_back({.name = "dataPanel_wnd",
                            .joints = {"chara_00", "chara_01", "chara_02"},
                            .animations = {anim("in", 10), anim("out", 10)},
                            .slots = {{}, {}, {}, {}, {"chara_00"}, {"chara_01"}, {"chara_02"}}});
        elements.push_back({.name = "ui_mainmenu_bg", .animations = {anim("loop", 60, true)}});
        elements.push_back({.name = "mainMenu_frame", .animations = {anim("in", 10)}});
        elements.push_back({.name = "chara_line",
                            .joints = {"j_chara_line_top", "chara_illust"},
                            .animations = {anim("moveRight", 30), anim("moveLeft", 30)}});
        elements.push_back({.name = "practice_base", .animations = {anim("in", 6), anim("out", 6)}});
        // The practice page's rows on its base, which shows them: a label and a value (the settings), or a
        // label and two choices.
        for (const auto& [panel, count] : {std::pair{"menu_panel_03", 5}, std::pair{"menu_panel_00", 3}}) {
            const bool choices = std::string(panel) == "menu_panel_00";
            std::vector<std::string> joints = {"j_text_00", "j_text_01"};
            std::vector<TextSlotSpec> slots = {{"j_text_00", "PopFury36"}, {"j_text_01", "PopFury36Red"}};
            if (choices) {
                joints.emplace_back("j_text_02");
                slots.push_back({"j_text_02", "PopFury36Red"});
            }
            for (int i = 0; i < count; ++i) {
                elements.push_back({.name = panel,
                                    .index = i,
                                    .joints = joints,
                                    .animations = {anim("onLoop", 20, true), anim("offLoop", 20, true),
                                                   anim("left", 3), anim("right", 3)},
                                    .parent = "practice_base",
                                    .slots = slots});
            }
        }
        elements.push_back({.name = "menu_panel_start",
                            .animations = {anim("onLoop", 20, true), anim("offLoop", 20, true)}});
        // The gallery page: its backdrop, page panels and both viewers, with their picture packs.
        elements.push_back({.name = "bg_gallery", .animations = {anim("in", 5), anim("out", 5)}});
        for (int i = 0; i < 5; ++i) {
            elements.push_back({.name = "pnl_gallery",
                                .index = i,
                                .joints = {"new_icon"},
                                .animations = {anim("on", 2), anim("onLoop", 20, true), anim("off", 2),
                                               anim("offLoop", 20, true)}});
        }
        followUps.push_back({"pnl_gallery", "on", "onLoop"});
        followUps.push_back({"pnl_gallery", "off", "offLoop"});
        elements.push_back({.name = "profile",
                            .joints = {"j_tutorial_textContent", "profile_illust_charactor",
                                       "tutorial_scrollBar_base", "tutorial_scrollBar_gray",
                                       "tutorial_scrollBar_frame_top", "tutorial_scrollBar_frame_under"},
                            .animations = {anim("in", 4), anim("loop", 20, true), anim("out", 4)}});
        elements.push_back({.name = "illustViewer",
                            .joints = {"illust_00"},
                            .animations = {anim("loop", 20, true), anim("change", 3)}});
        elements.push_back({.name = "illust_viewer_keyGuide",
                            .animations = {anim("in", 3), anim("loop", 20, true), anim("out", 3)}});
        followUps.push_back({"illust_viewer_keyGuide", "in", "loop"});
        // The equipment mode's top panel.
        elements.push_back({.name = "preparation_wnd",
                            .animations = {anim("in", 4), anim("loop", 20, true), anim("out", 4)}});
        for (int i = 0; i < 3; ++i) {
            elements.push_back({.name = "preparation_panel_00",
                                .index = i,
                                .animations = {anim("onLoop", 20, true), anim("offLoop", 20, true)}});
        }
        modelPack = "MainMenu_model";
        textPack = "MainMenu_text";
        files = {"gallery_illust", "plofile_chara_icon", "menu_chara_illust"};
        imagePacks["gallery_illust"] = {"illust_00"};
        imagePacks["plofile_chara_icon"] = {"gallery_charaIllust_00"};
        imagePacks["Steam_MainMenu"] = {"ui_mainmenu_list_outframe_steam"};
        imagePacks["menu_chara_illust"] = {"mainMenu_charaScroll_00", "mainMenu_charaScroll_01",
                                           "mainMenu_charaScroll_02"};
        for (int i = 0; i < 8; ++i) {
            text(0, "MAINMENU_ITEM", "entry " + std::to_string(i));
        }
        for (int i = 0; i < 8; ++i) {
            text(0, "MAINMENU_HELP_UNLOCK", "help " + std::to_string(i));
        }
        text(0, "MAINMENU_KEYHELP", "keys");
        text(0, "PLAYTIME_FORMAT", "%d:%02d");
        text(0, "MANEY_VALUE", moneyFormat);
        text(0, "LEVEL_FORMAT", "Lv %d");
        text(0, "PLAYTIME_TITLE", "Time");
        text(0, "MONEY_TITLE", "Money");
        // The notices of what a clear opened, shown on the way back to this menu.
        for (const auto& [name, shown] : std::vector<std::pair<const char*, const char*>>{
                 {"OPEN_INFO_SURVIVAL", "New modes are open in the main menu."},
                 {"OPEN_INFO_DIFF", "A new difficulty is open."},
                 {"OPEN_INFO_BGM", "New music is open in the music room."},
                 {"OPEN_INFO_PROFILE", "A new profile is open."},
                 {"OPEN_INFO_GALLARY", "New illustrations are open in the gallery."},
                 {"OPEN_INFO_COSTUME", "A new costume is open."},
                 {"OPEN_INFO_PRACTICE", "A new foe is open in practice."},
                 {"OPEN_INFO_SHOPRING", "New rings are sold in the shop."},
                 {"OPEN_INFO_ORU", "Oru joins you."}}) {
            text(0, name, shown);
        }
        // The practice page: its rows' labels, the settings' percent format and the foes' names by the
        // practice table's name numbers (the zombie's is the first).
        for (int i = 0; i < 8; ++i) {
            text(0, "PRACTICE_ITEM", "practice " + std::to_string(i));
        }
        text(0, "PERCENT_POINT", "%d%");
        text(1, "ENEMY_TYPE", kPracticeZombieName);
    }
};

// "GameMode": the story menu's and the chapter list's elements, the thumbnails and the time digits, and
// the texts of both pages (category 0) with every chapter's and mission's title (category 5).
struct GameModeScreenWriter : ScreenWriter {
    GameModeScreenWriter() {
        std::vector<std::string> record;
        for (const char* unit : {"h", "m", "s"}) {
            for (int d = 0; d < 2; ++d) {
                record.push_back(std::string("time_num_") + unit + std::to_string(d));
            }
        }
        for (int d = 0; d < 9; ++d) {
            record.push_back(numberedName("score_num_%02d", d));
        }
        elements.push_back({.name = "ui_gamemode_mission_select",
                            .joints = {"thumbnail_img00"},
                            .animations = {anim("in", 6)}});
        elements.push_back({.name = "ui_gamemode_time", .joints = record, .animations = {anim("in", 4)}});
        elements.push_back({.name = "ui_gamemode_mission_list",
                            .animations = {anim("anim0", 40, true), anim("left", 4), anim("right", 4)}});
        followUps.push_back({"ui_gamemode_mission_list", "left", "anim0"});
        followUps.push_back({"ui_gamemode_mission_list", "right", "anim0"});
        for (int k = 0; k < 4; ++k) {
            // A list slot: the entry's number and its title.
            elements.push_back({.name = "ui_gamemode_mission00",
                                .index = k,
                                .joints = {"select_arrow_l", "select_arrow_r"},
                                .animations = {anim("loop", 20, true), anim("off", 4)},
                                .slots = {{}, {}}});
        }
        std::vector<UiScriptWriter::Animation> strip;
        for (const char* clip :
             {"in", "00_out", "02_out", "03_out", "04_out", "01_00", "01_02", "02_03", "03_04"}) {
            strip.push_back(anim(clip, 3));
        }
        elements.push_back({.name = "ui_gamemode_difficulty", .animations = strip});
        elements.push_back({.name = "ui_gamemode_window",
                            .joints = {"thumbnail_img00"},
                            .animations = {anim("in", 4), anim("out", 4)}});
        for (int k = 0; k < 2; ++k) {
            elements.push_back({.name = "ui_gamemode_window_button00",
                                .index = k,
                                .joints = {"button_base", "button_mask", "button_gra", "button_inner",
                                           "button_pattern", "button_off"},
                                .animations = {anim("push", 3)}});
        }
        elements.push_back({.name = "ui_gamemode_difficulty_arrow",
                            .animations = {anim("loop", 20, true), anim("L", 2), anim("R", 2)}});
        elements.push_back({.name = "ui_gamemode_storymode",
                            .joints = {"j_dropdown00", "j_dropdown01", "j_dropdown02"},
                            .animations = {anim("in", 6)}});
        for (int i = 0; i < 3; ++i) {
            elements.push_back({.name = "ui_gamemode_storymode_menu00",
                                .index = i,
                                .animations = {anim("on", 3), anim("off", 3)}});
        }
        elements.push_back({.name = "ui_gamemode_dropdown"});
        for (int i = 0; i < 5; ++i) {
            elements.push_back({.name = "ui_gamemode_dropdown00",
                                .index = i,
                                .joints = {"j_difficulty"},
                                .animations = {anim("on", 3), anim("off", 3), anim("lock", 3)},
                                .slots = {{"j_difficulty"}}});
        }
        // The story menu's difficulty list draws its entries' names.
        modelPack = "GameMode_model";
        textPack = "GameMode_text";
        files = {"thumbnail_icon", "time_count"};
        std::vector<std::string>& thumbnails = imagePacks["thumbnail_icon"];
        for (int i = 0; i < 25; ++i) {
            thumbnails.push_back(numberedName("ui_gamemode_thumbnail_img%02d", i));
            thumbnails.push_back(numberedName("ui_extra_thumbnail_img%02d", i));
        }
        std::vector<std::string>& digits = imagePacks["time_count"];
        for (int d = 0; d < 10; ++d) {
            digits.push_back(numberedName("ui_action_time_num_%d", d));
        }

        for (const auto& [name, shown] :
             std::vector<std::pair<const char*, const char*>>{{"CHAPTER_ID", "Chapter <ChapterID>"},
                                                              {"CHAPTER_ID_FORMAT", "%d"},
                                                              {"SURVIVAL_ID", "Mission <SurvivalID>"},
                                                              {"SURVIVAL_ID_FORMAT", "%d"},
                                                              {"DIFFICULTY_TITLE", "Level %s"},
                                                              {"SURVIVAL_DIFF_TITLE", "Waves %s"},
                                                              {"SURVIVAL_WAVE", "Wave %d"},
                                                              {"YES", "Yes"},
                                                              {"NO", "No"},
                                                              {"L1_BTN", "L1"},
                                                              {"R1_BTN", "R1"},
                                                              {"START_CHAPTER_MSG", "Start this chapter?"},
                                                              {"START_SURVIVAL_MSG", "Start this mission?"},
                                                              {"START_CONTINUE_MSG", "Continue?"},
                                                              {"CHAPTER_HELP", "Pick a chapter"},
                                                              {"CHAPTER_KEYHELP", "keys"},
                                                              {"SURVIVAL_HELP", "Pick a mission"},
                                                              {"SURVIVAL_KEYHELP", "keys"},
                                                              {"STORY_KEYHELP_TOP", "keys"},
                                                              {"STORY_KEYHELP_DIFF", "keys"},
                                                              {"LOCKED_ITEM", "Locked"}}) {
            text(0, name, shown);
        }
        for (const char* d : {"Easy", "Normal", "Hard", "Violent", "Nightmare"}) {
            text(0, "DIFFICULT", d);
        }
        for (const char* d : {"Short", "Long", "Endless"}) {
            text(0, "SURVIVAL_DIFFICULT", d);
        }
        for (const char* b : {"New Game", "Continue", "Chapter Select"}) {
            text(0, "STORY_BUTTON", b);
            text(0, "STORY_HELP_UNLOCK", std::string("help ") + b);
        }
        for (const char* q : {"Start a new story?", "Overwrite the saved story?", "The story starts over."}) {
            text(0, "STORY_START_DIALOG", q);
        }
        for (int i = 0; i < 25; ++i) {
            text(5, numberedName("CHAPTER_TITLE_%03d", i), numberedName("Chapter title %d", i));
            text(5, numberedName("CHAPTER_INFO_%03d", i), numberedName("Chapter info %d", i));
            text(5, numberedName("SURVIVAL_TITLE_%03d", i), numberedName("Mission title %d", i));
        }
    }
};

// "Result": the scores panel's and the level-up panel's elements with their models, text slots and short
// animations, the rank, character, icon and status pictures and the texts the screen formats (category 0),
// the heroines' names (category 1).
struct ResultScreenWriter : ScreenWriter {
    static constexpr const char* kRankLetters[5] = {"c", "b", "a", "s", "v"};

    ResultScreenWriter() {
        modelPack = "Result_model";
        textPack = "Result_text";
        const auto windowAnims = std::vector{anim("in", 5), anim("loop", 20, true), anim("out", 5)};
        elements.push_back({.name = "ui_result_bg", .joints = {"title_frame", "result"}});
        elements.push_back(
            {.name = "ui_result_chara", .joints = {"player00"}, .animations = {anim("in", 5)}});
        // Text slots at each element's origin: every text the screen sets is drawn.
        const auto slots = [](int count) {
            return std::vector<TextSlotSpec>(static_cast<std::size_t>(count));
        };
        elements.push_back(
            {.name = "ui_result_wnd", .animations = {anim("in", 5), anim("out", 5)}, .slots = slots(3)});
        elements.push_back(
            {.name = "ui_result_wnd_killCount",
             .joints = {"scbar_base", "scbar_white", "frame_shita", "frame_ue", "sc_bar_end", "sc_bar_top"},
             .animations = windowAnims,
             .slots = slots(2)});
        elements.push_back({.name = "ui_result_wnd_exp", .animations = windowAnims, .slots = slots(5)});
        elements.push_back(
            {.name = "ui_result_pnl_time", .animations = {anim("effect", 5)}, .slots = slots(3)});
        for (int i = 0; i < 2; ++i) {
            elements.push_back({.name = "ui_result_pnl_score",
                                .index = i,
                                .animations = {anim("effect", 5)},
                                .slots = slots(2)});
        }
        elements.push_back({.name = "ui_result_rank",
                            .joints = {"rank", "rank_eff", "rank_frame", "rank_text"},
                            .animations = {anim("in", 5)}});
        for (int i = 0; i < 2; ++i) {
            elements.push_back(
                {.name = "ui_result_pnl_exp",
                 .index = i,
                 .joints = {"chara_icon", "j_gaugeYellow_end", "j_gaugeWhite_end"},
                 .animations = {anim("loop", 20, true), anim("up", 5), anim("upLoop", 20, true)},
                 .slots = slots(2)});
        }
        for (int i = 0; i < 6; ++i) {
            elements.push_back({.name = "pnl_bonusScore",
                                .index = i,
                                .animations = {anim("loop", 20, true)},
                                .parent = "ui_result_wnd_killCount",
                                .slots = slots(3)});
        }
        for (const char* window : {"ui_result_wnd_killCount", "ui_result_wnd_exp"}) {
            followUps.push_back({window, "in", "loop"});
        }
        followUps.push_back({"ui_result_pnl_exp", "up", "upLoop"});
        elements.push_back({.name = "ui_result_levelUp_base",
                            .joints = {"j1"},
                            .animations = {anim("in", 4), anim("out", 4)}});
        elements.push_back({.name = "ui_result_levelUp_layout_A",
                            .joints = {"j1"},
                            .animations = {anim("loop", 4, true), anim("hop", 4), anim("out", 4)},
                            .parent = "ui_result_levelUp_base",
                            .parentJoint = "j1",
                            .slots = slots(3)});
        elements.push_back({.name = "ui_result_levelUp_layout_B",
                            .joints = {"j1"},
                            .animations = {anim("in", 4)},
                            .parent = "ui_result_levelUp_base",
                            .parentJoint = "j1",
                            .slots = slots(1)});
        for (int k = 0; k < 3; ++k) {
            elements.push_back(
                {.name = "ui_result_levelUp_icon",
                 .index = k,
                 .joints = {"icon_base"},
                 .animations = {anim("onLoop", 4, true), anim("offLoop", 4, true), anim("push", 4)},
                 .parent = "ui_result_levelUp_layout_A"});
        }
        for (int k = 0; k < 3; ++k) {
            elements.push_back({.name = "ui_result_levelUp_gauge",
                                .index = k,
                                .joints = {"gauge_end"},
                                .animations = {anim("countUp", 4)},
                                .parent = "ui_result_levelUp_layout_A",
                                .slots = slots(2)});
        }
        files = {"rank_icon", "result_chara", "expchara_Icon", "result_icon"};
        std::vector<std::string>& ranks = imagePacks["rank_icon"];
        for (const char* letter : kRankLetters) {
            for (const char* kind : {"ui_result_rank_", "ui_result_rank_frame_", "ui_result_rank_text_"}) {
                ranks.push_back(std::string(kind) + letter);
            }
        }
        imagePacks["result_chara"] = {"ui_result_character_eko", "ui_result_character_venn",
                                      "ui_result_character_oru"};
        imagePacks["expchara_Icon"] = {"result_charaIcon_00", "result_charaIcon_01", "result_charaIcon_02"};
        imagePacks["result_icon"] = {"levelUp_icon_00", "levelUp_icon_01", "levelUp_icon_02"};

        for (const auto& [name, shown] : std::vector<std::pair<const char*, const char*>>{
                 {"RESULT_MONEY_AND_EXP", "Money"},
                 {"RESULT_MONEY_AND_EXP", "Total"},
                 {"RESULT_MONEY_AND_EXP", "Experience"},
                 {"RESULT_MONEY_AND_EXP", "%d G"},
                 {"RESULT_BONUS_TITLE", "Bonus"},
                 {"RESULT_BONUS_COUNT", "x%d"},
                 {"POINT", " pt"},
                 {"RESULT_SURVIVAL_NOTIMESCORE", "no time score"},
                 {"RESULT_EXPBAR_LEVEL", "Lv %d"},
                 {"RESULT_NEXT_HELP", "What next?"},
                 {"STATUSUP_GAUGE", "%d/%d"},
                 {"STATUSUP_TITLE", "%s reached level %d"},
                 {"STATUSUP_TITLE", "Raise your statuses"},
                 {"STATUSUP_TITLE", "%d points left"},
                 {"STATUS_UP_CHECK", "Keep these statuses?"}}) {
            text(0, name, shown);
        }
        for (int j = 0; j < 23; ++j) {
            text(0, "RESULT_BONUS", "bonus " + std::to_string(j));
        }
        for (const char* caption : {"Time", "Cool", "Violent", "Total"}) {
            text(0, "RESULT_SCORE_LIST", caption);
        }
        for (int k = 0; k < 5; ++k) {
            text(0, "RESULT_NEXT_KEYHELP", "keys " + std::to_string(k));
            text(0, "DIFFICULT", "difficulty " + std::to_string(k));
        }
        for (const char* name : {"Eko", "Venn", "Oru"}) {
            text(1, "PLAYER_NAME", name);
        }
    }
};

} // namespace TestSupport
