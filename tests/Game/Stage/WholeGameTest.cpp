#include "tests/Game/Stage/StageFixture.h"

#include "Game/Scene/LicenseScene.h"
#include "Game/Scene/MenuScene.h"
#include "Game/Scene/ResultScene.h"
#include "Game/Scene/StoryMode.h"
#include "Game/Scene/TitleScene.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Xellib/Source/Input/UnifiedPad.h"

#include <algorithm>
#include <vector>

namespace {

using StageTest::findChild;

class WholeGameTest : public StageTest::StageFixture {
protected:
    void TearDown() override {
        press(false);
        StageFixture::TearDown();
    }
    static void press(bool down) {
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed = row.held = down ? 0x10u : 0u;
    }
    // Frames with a button pressed every other frame, as a player taps through notices and the title.
    bool tapUntil(const std::function<bool()>& done) {
        int frame = 0;
        return runUntil([&] {
            press(++frame % 2 == 0);
            return done();
        });
    }
    TControlScene* controller() { return loader->GetControlScene(); }
};

// The scene chain from the boot to a saved result: the notices and the title answer a button; the menu
// choices, the story choice, the experience and the flow's "Trigger" are set here (the data has no
// result screen, so the result goes on by itself), so this shows the
// scenes following one another, the loading screen going by itself, and the game image reaching the
// save file with the experience the heroine gained.
TEST_F(WholeGameTest, TheScenesChainFromTheBootToASavedResult) {
    boot();
    TMenuScene* menu = nullptr;
    std::int32_t lastPage = -1;
    bool titleShown = false;
    ASSERT_TRUE(tapUntil([&] {
        closeNotice();
        if (TLicenseScene* notices = findChild<TLicenseScene>(controller())) {
            lastPage = std::max(lastPage, notices->GetTitleUi().warning.state);
        }
        if (TTitleScene* title = findChild<TTitleScene>(controller())) {
            titleShown = titleShown || (title->GetTitleUi().IsBuilt() && title->GetStep() == 5);
        }
        menu = findChild<TMenuScene>(controller());
        return menu != nullptr && menu->GetState() == 3;
    })) << "the menu never waited for a choice: "
        << (menu != nullptr ? menu->GetState() : -9);
    press(false);
    EXPECT_EQ(lastPage, 4) << "the warning's pages came in and went out";
    EXPECT_TRUE(titleShown) << "the title screen waited for the key";

    menu->GetMainMenu().selection = 1;
    menu->GetMainMenu().listState = -1;
    TStoryMode* story = nullptr;
    ASSERT_TRUE(runUntil([&] {
        story = findChild<TStoryMode>(menu);
        return story != nullptr && story->GetScreen().storyMenu.state == 0;
    }));
    story->GetScreen().ChooseStory(game(), CGameModeUiCtrl::kNewGame, 1);
    TGameScene* scene = nullptr;
    ASSERT_TRUE(runUntil([&] { return (scene = stageScene()) != nullptr; })) << "no stage after the menu";
    ASSERT_TRUE(runUntil([&] { return scene->GetActionTask() != nullptr; }));
    ASSERT_TRUE(runUntil([&] { return bootEvents("StartActionGame") == 1; }));

    game().SetVar("ResultExp", 120);
    game().SetVar("Trigger", 1);
    ASSERT_TRUE(runUntil([&] { return findChild<TResultScene>(controller()) != nullptr; }))
        << "no result after the stage";
    // The stage data has no result screen: the result leaves for the menu by itself.
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(runUntil([&] {
        return findChild<TResultScene>(controller()) == nullptr && saveFileHoldsTheGame(saved);
    })) << "the result never reached the save file";
    CGameCom reread;
    std::copy(saved.begin(), saved.end(), reread.GetSaveImage());
    EXPECT_EQ(reread.GetPlayerRecord(0, 0)[1], 120);
}

} // namespace
