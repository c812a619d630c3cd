#include "Menu/MenuPieces.h"

#include "Game/Context/GameCom.h"
#include "Game/Main/WinMain.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Ui/UiCtrlBase.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/Ui/UiFixture.h"
#include "tests/support/MouseInput.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(ListCursor, MovesScrollsAndWrapsAtBothEnds) {
    struct Case {
        const char* name;
        CListCursor from;
        bool next;
        std::int32_t moved;
        std::int32_t top;
        std::int32_t pos;
    };
    const Case cases[] = {
        {"down inside the window", {.pos = 0, .count = 5, .top = 0, .visible = 3}, true, 1, 0, 1},
        {"down at the window's end scrolls", {.pos = 2, .count = 5, .top = 0, .visible = 3}, true, 2, 1, 2},
        {"down at the last entry wraps",
         {.pos = 2, .count = 5, .top = 2, .visible = 3, .wrap = true},
         true,
         1,
         0,
         0},
        {"down at the last entry stops", {.pos = 2, .count = 5, .top = 2, .visible = 3}, true, 0, 2, 2},
        {"up inside the window", {.pos = 2, .count = 5, .top = 1, .visible = 3}, false, 1, 1, 1},
        {"up at the window's top scrolls", {.pos = 0, .count = 5, .top = 2, .visible = 3}, false, 2, 1, 0},
        {"up at entry 0 wraps", {.pos = 0, .count = 5, .top = 0, .visible = 3, .wrap = true}, false, 1, 2, 2},
        {"up at entry 0 stops", {.pos = 0, .count = 5, .top = 0, .visible = 3}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CListCursor cursor = c.from;
        EXPECT_EQ(c.next ? cursor.MoveNext() : cursor.MovePrev(), c.moved);
        EXPECT_EQ(cursor.top, c.top);
        EXPECT_EQ(cursor.pos, c.pos);
    }
}

// The pause screen's background and free-camera logo as elements of a built screen.
class MenuPiecesTest : public UiTest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        addModel("ui_mainmenu_bg", 2);
        addModel("freeCamera_logo", 2, {"root", "freeCamera_rogo"});
        TestSupport::UiSceneScriptWriter scene;
        scene.elements = {{.name = "ui_mainmenu_bg"}, {.name = "freeCamera_logo"}};
        addScreen("Pause", scene);
        packs["Pause_en"].add("freeCamera", "qmt2", TestSupport::dataTextureImage(1));
        packs["Pause_ja"].add("other", "qmt2", TestSupport::dataTextureImage(1));
        load();
        screen.Load(&catalog, "Pause");
        screen.Build(600);
        language = GetTextLanguage();
    }
    void TearDown() override {
        SetTextLanguageCode(language);
        screen.Release();
        UiFixture::TearDown();
    }

    CUiCtrlBase screen;
    CGameCom game;
    int language = 0;
};

TEST_F(MenuPiecesTest, BackgroundShowsOnceAndHidesWhenAsked) {
    CScriptUi* element = screen.GetElement("ui_mainmenu_bg", 0);
    CMenuBackground background;
    background.Init(element, &game);
    background.Show();
    EXPECT_TRUE(element->isRendered());
    EXPECT_EQ(background.state, 0);
    background.state = 1; // the owner asks to hide it
    element->setRender(true, false);
    background.Show();
    EXPECT_EQ(background.state, 1) << "already rendered: nothing";
    background.UpdateHide();
    EXPECT_EQ(background.state, -1);
    EXPECT_FALSE(element->isRendered());
    background.UpdateHide();
    EXPECT_EQ(background.state, -1);
    // The frame hook keeps it a little enlarged.
    background.Show();
    frame();
    EXPECT_FLOAT_EQ(element->getLocalScale().x, 1.005f);
    EXPECT_FLOAT_EQ(element->getLocalScale().z, 1.005f);
}

TEST_F(MenuPiecesTest, FreeCameraLogoTakesItsLanguagesPictureAndEndsOnAButtonOrClick) {
    CScriptUi* element = screen.GetElement("freeCamera_logo", 0);
    CFreeCameraLogo logo;
    logo.Init(element, &game, &catalog);
    SetTextLanguageCode(1);
    logo.Show();
    EXPECT_TRUE(element->isRendered());
    EXPECT_EQ(logo.state, 0);
    SetTextLanguageCode(0);
    try {
        logo.SetPicture();
        FAIL() << "the Japanese pack has no logo";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }

    Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
    row.pressed = 0x1000 | 0x80000;
    logo.Update();
    EXPECT_EQ(logo.state, 0) << "only buttons 0 to 11 dismiss it";
    row.pressed = 0x800;
    logo.Update();
    EXPECT_EQ(logo.state, 1);
    row.pressed = 0;
    SetTextLanguageCode(1);
    logo.Show();
    EXPECT_EQ(logo.state, 0);
    TestSupport::MouseInput::leftDown(100, 100);
    TestSupport::MouseInput::frame();
    logo.Update();
    EXPECT_EQ(logo.state, 1);
}

TEST(TutorialList, TitlesAndUnlockedFlagsOfEachListedTutorial) {
    TestSupport::TextPackFolder texts;
    TestSupport::GameTextBlockWriter none;
    TestSupport::GameTextBlockWriter tutorials;
    tutorials.add("TUTORIAL_TITLE_001", "Guard").add("TUTORIAL_TITLE_002", "Dodge");
    texts.addGameTexts("en", {none, none, none, none, none, none, none, tutorials});
    texts.boot();
    SetTextLanguageCode(1);
    TestSupport::ScriptVariablePackWriter variables;
    for (int i = 1; i <= 15; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "OpenTutorial%02d", i);
        variables.region("sys_var").flag(name, i == 2 || i == 15 ? 1 : 0);
    }
    CFileCatalog catalog;
    CGameCom game;
    ASSERT_TRUE(variables.bind(game, catalog));

    CTutorialList list(&game);
    EXPECT_EQ(list.pollState, -1);
    EXPECT_STREQ(list.GetTitle(0), "");
    list.count = 15;
    list.Fill();
    EXPECT_STREQ(list.GetTitle(0), "Guard");
    EXPECT_STREQ(list.GetTitle(1), "Dodge");
    EXPECT_STREQ(list.GetTitle(2), "") << "a missing text is empty";
    EXPECT_FALSE(list.unlocked[0]);
    EXPECT_TRUE(list.unlocked[1]);
    EXPECT_TRUE(list.unlocked[14]);
}

} // namespace
