#include "tests/Game/Stage/StageFixture.h"

#include "Game/Scene/LicenseScene.h"
#include "Game/Scene/MenuScene.h"
#include "Game/Scene/ResultScene.h"
#include "Game/Scene/StoryMode.h"
#include "Game/Scene/TitleScene.h"
#include "Menu/MainMenuUiCtrl.h"
#include "SampleGame/MenuScreenWriters.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"

#include <algorithm>
#include <vector>

namespace {

using StageTest::findChild;

class WholeGameTest : public StageTest::StageFixture {
protected:
    TControlScene* controller() { return loader->GetControlScene(); }
};

// The scene chain from the boot to a saved result, by pad: the notices and the title answer a button,
// the main menu's story entry and the story menu's new game at the difficulty it offers first are
// decided; the experience and the flow's "Trigger" are set here (the data has no result screen, so the
// result goes on by itself), so this shows the scenes following one another, the loading screen going by
// itself, and the game image reaching the save file with the experience the heroine gained.
TEST_F(WholeGameTest, TheScenesChainFromTheBootToASavedResult) {
    tree.boot.screens.emplace_back("MainMenu", TestSupport::MainMenuScreenWriter());
    tree.boot.screens.emplace_back("GameMode", TestSupport::GameModeScreenWriter());
    // The story entry, which a first run's menu opens.
    tree.moreVariables = [](TestSupport::ScriptVariablePackWriter& pack) {
        pack.region("play_flag").flag("OpenMenu00", 1);
    };
    boot();
    TMenuScene* menu = nullptr;
    std::int32_t lastPage = -1;
    bool titleShown = false;
    ASSERT_TRUE(tapUntil(TestSupport::kPadCancel,
                         [&] {
                             if (TLicenseScene* notices = findChild<TLicenseScene>(controller())) {
                                 lastPage = std::max(lastPage, notices->GetTitleUi().warning.state);
                             }
                             if (TTitleScene* title = findChild<TTitleScene>(controller())) {
                                 titleShown =
                                     titleShown || (title->GetTitleUi().IsBuilt() && title->GetStep() == 5);
                             }
                             menu = findChild<TMenuScene>(controller());
                             return menu != nullptr && menu->GetState() == 3 &&
                                    menu->GetMainMenu().menuList.state == 0;
                         }))
        << "the menu never waited for a choice: " << (menu != nullptr ? menu->GetState() : -9);
    EXPECT_EQ(lastPage, 4) << "the warning's pages came in and went out";
    EXPECT_TRUE(titleShown) << "the title screen waited for the key";

    // The cursor starts on the story entry; in the story menu on new game, whose difficulty list and
    // question the same button answers.
    TStoryMode* story = nullptr;
    TGameScene* scene = nullptr;
    ASSERT_TRUE(tapUntil(TestSupport::kPadDecide, [&] {
        story = story != nullptr ? story : findChild<TStoryMode>(menu);
        return (scene = stageScene()) != nullptr;
    })) << "no stage after the menu";
    EXPECT_NE(story, nullptr) << "the story mode came between";
    EXPECT_EQ(game().gameMode, 1);
    EXPECT_EQ(game().GetFlag("UseInitialCharacter"), 1) << "no character select before the final chapter";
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
