#pragma once
// The main menu's screen data on the screen kit: its list, sakura, save-data panel, backdrop and
// gallery elements, the frame, illustration and gallery images, its touch areas and its texts, all
// reachable through the game's file list too (for the menu scene's own catalogue).

#include "Menu/MainMenuUiCtrl.h"
#include "tests/support/ScreenKit.h"

#include <string>
#include <vector>

namespace TestSupport {

class MainMenuFixture : public ScreenFixture {
protected:
    static constexpr std::int32_t kPanelTop = 300;

    void SetUp() override {
        ScreenFixture::SetUp();
        const char* screen = "MainMenu";
        element(screen, {.name = "ui_mainmenu_wnd", .animations = {Anim("in", 10)}});
        for (int i = 0; i < 8; ++i) {
            element(screen, {.name = "ui_mainmenu_menu00",
                             .index = i,
                             .joints = {"j_text_00"},
                             .animations = {Anim("on", 5), Anim("onLoop", 20, true), Anim("off", 5),
                                            Anim("offLoop", 20, true), Anim("lock", 5)}});
        }
        followUp(screen, "ui_mainmenu_menu00", "on", "onLoop");
        followUp(screen, "ui_mainmenu_menu00", "off", "offLoop");
        element(screen, {.name = "ui_mainmenu_sakura2500", .animations = {Anim("anim0", 40, true)}});
        for (const char* sakura :
             {"ui_mainmenu_sakura1680", "ui_mainmenu_sakura1250", "ui_mainmenu_sakura1000"}) {
            element(screen, {.name = sakura, .animations = {Anim("loop", 40, true)}});
        }
        element(screen, {.name = "dataPanel_wnd",
                         .joints = {"chara_00", "chara_01", "chara_02"},
                         .animations = {Anim("in", 10), Anim("out", 10)}});
        element(screen, {.name = "ui_mainmenu_bg", .animations = {Anim("loop", 60, true)}});
        element(screen, {.name = "mainMenu_frame", .animations = {Anim("in", 10)}});
        element(screen, {.name = "chara_line",
                         .joints = {"j_chara_line_top", "chara_illust"},
                         .animations = {Anim("moveRight", 30), Anim("moveLeft", 30)}});
        element(screen, {.name = "practice_base", .animations = {Anim("in", 6), Anim("out", 6)}});
        for (const auto& [panel, count] : {std::pair{"menu_panel_03", 5}, std::pair{"menu_panel_00", 3}}) {
            for (int i = 0; i < count; ++i) {
                element(screen, {.name = panel,
                                 .index = i,
                                 .animations = {Anim("onLoop", 20, true), Anim("offLoop", 20, true),
                                                Anim("left", 3), Anim("right", 3)}});
            }
        }
        element(screen, {.name = "menu_panel_start",
                         .animations = {Anim("onLoop", 20, true), Anim("offLoop", 20, true)}});
        // The gallery page: its backdrop, page panels and both viewers, with their picture packs.
        element(screen, {.name = "bg_gallery", .animations = {Anim("in", 5), Anim("out", 5)}});
        for (int i = 0; i < 5; ++i) {
            element(screen, {.name = "pnl_gallery",
                             .index = i,
                             .joints = {"new_icon"},
                             .animations = {Anim("on", 2), Anim("onLoop", 20, true), Anim("off", 2),
                                            Anim("offLoop", 20, true)}});
        }
        followUp(screen, "pnl_gallery", "on", "onLoop");
        followUp(screen, "pnl_gallery", "off", "offLoop");
        element(screen, {.name = "profile",
                         .joints = {"j_tutorial_textContent", "profile_illust_charactor",
                                    "tutorial_scrollBar_base", "tutorial_scrollBar_gray",
                                    "tutorial_scrollBar_frame_top", "tutorial_scrollBar_frame_under"},
                         .animations = {Anim("in", 4), Anim("loop", 20, true), Anim("out", 4)}});
        element(screen, {.name = "illustViewer",
                         .joints = {"illust_00"},
                         .animations = {Anim("loop", 20, true), Anim("change", 3)}});
        element(screen, {.name = "illust_viewer_keyGuide",
                         .animations = {Anim("in", 3), Anim("loop", 20, true), Anim("out", 3)}});
        followUp(screen, "illust_viewer_keyGuide", "in", "loop");
        // The equipment mode's top panel.
        element(screen, {.name = "preparation_wnd",
                         .animations = {Anim("in", 4), Anim("loop", 20, true), Anim("out", 4)}});
        for (int i = 0; i < 3; ++i) {
            element(screen, {.name = "preparation_panel_00",
                             .index = i,
                             .animations = {Anim("onLoop", 20, true), Anim("offLoop", 20, true)}});
        }
        screenFile(screen, "gallery_illust");
        screenFile(screen, "plofile_chara_icon");
        imagePack("gallery_illust", {"illust_00"});
        imagePack("plofile_chara_icon", {"gallery_charaIllust_00"});
        screenFile(screen, "menu_chara_illust");
        imagePack("Steam_MainMenu", {"ui_mainmenu_list_outframe_steam"});
        imagePack("menu_chara_illust",
                  {"mainMenu_charaScroll_00", "mainMenu_charaScroll_01", "mainMenu_charaScroll_02"});
        // Areas 2..17: two per entry, one row of 60 each; 20 the wheel area over the list; 60..62 the top
        // panel's entries (kPanelTop, one row of 80 each) and 63 its wheel area.
        std::vector<std::array<std::int32_t, 4>> areas(64, {0, 0, 0, 0});
        for (int id = 60; id <= 62; ++id) {
            areas[static_cast<std::size_t>(id)] = {800, kPanelTop + (id - 60) * 80, 1200,
                                                   kPanelTop + (id - 60) * 80 + 60};
        }
        areas[63] = {800, kPanelTop, 1200, kPanelTop + 240};
        for (int id = 2; id <= 17; ++id) {
            const int entry = (id - 2) / 2;
            const int left = id % 2 == 0 ? 100 : 400;
            areas[static_cast<std::size_t>(id)] = {left, 100 + entry * 60, left + 300, 160 + entry * 60};
        }
        areas[20] = {100, 100, 700, 580};
        touchAreas(areas);
        GameTextBlockWriter& system = systemTexts;
        for (int i = 0; i < 8; ++i) {
            system.add("MAINMENU_ITEM", "entry " + std::to_string(i));
        }
        for (int i = 0; i < 8; ++i) {
            system.add("MAINMENU_HELP_UNLOCK", "help " + std::to_string(i));
        }
        system.add("MAINMENU_KEYHELP", "keys")
            .add("PLAYTIME_FORMAT", "%d:%02d")
            .add("MANEY_VALUE", moneyFormat)
            .add("LEVEL_FORMAT", "Lv %d")
            .add("PLAYTIME_TITLE", "Time")
            .add("MONEY_TITLE", "Money");
    }
    void releaseScreens() override { menu.Release(); }

    // Loads the screens, lists their packs in the game's file list and loads the texts.
    void loadMenu() {
        loadScreens();
        for (const std::string& pack : {std::string(kModels), std::string(kMotions),
                                        std::string("Steam_MainMenu"), std::string("menu_chara_illust"),
                                        std::string("gallery_illust"), std::string("plofile_chara_icon")}) {
            files.addPack(pack, packs[pack]);
        }
        for (const char* language : {"ja", "en"}) {
            files.addGameTexts(language, {systemTexts, nameTexts, {}, galleryTexts, soundTexts});
        }
        files.boot();
    }
    // The controller built on the fixture's catalogue.
    void setUpMenu() {
        loadMenu();
        menu.Init();
        menu.Load(&catalog, "MainMenu");
        menu.Setup();
        ASSERT_TRUE(menu.IsBuilt());
    }
    CScriptUi* item(int entry) { return menu.menuList.items[static_cast<std::size_t>(entry)]; }

    // The texts of categories 0 and 1, written when the menu loads.
    GameTextBlockWriter systemTexts;
    GameTextBlockWriter nameTexts;
    // Categories 3 (gallery) and 4 (music).
    GameTextBlockWriter galleryTexts;
    GameTextBlockWriter soundTexts;
    // The money text's format as the text table holds it.
    std::string moneyFormat = "%d G";
    TextPackFolder files;
    CMainMenuUiCtrl menu{&game};
};

} // namespace TestSupport
