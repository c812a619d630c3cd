#pragma once
// The main menu's screen data on the screen kit: its list, sakura, save-data panel, backdrop and
// gallery elements, the frame, illustration and gallery images, its touch areas and its texts, all
// reachable through the game's file list too (for the menu scene's own catalogue).

#include "Menu/MainMenuUiCtrl.h"
#include "SampleGame/MenuScreenWriters.h"
#include "tests/support/ScreenKit.h"

#include <string>
#include <vector>

namespace TestSupport {

class MainMenuFixture : public ScreenFixture {
protected:
    static constexpr std::int32_t kPanelTop = 300;

    void SetUp() override {
        ScreenFixture::SetUp();
        const MainMenuScreenWriter writer(moneyFormat);
        screen("MainMenu", writer);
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
        for (const ScreenWriter::Text& text : writer.texts) {
            systemTexts.add(text.name, text.text);
        }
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
