#include "tests/Game/Stage/StageFixture.h"

#include "Common/Fade.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Movie/PlayMovie.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Player/PlayerController.h"
#include "Game/Scene/ResultScene.h"
#include "Game/Script/FlowController.h"
#include "Game/Stage/GameOver.h"
#include "Game/Stage/StageServices.h"
#include "Platform/Store/SteamApi.h"
#include "Platform/Store/Testing.h"
#include "Xellib/Source/System/NetworkSub.h"

namespace {

using StageTest::StageFixture;

template <typename T> T* findChild(Xellib::Task* parent) {
    for (Xellib::Task* child = parent->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (auto* found = dynamic_cast<T*>(child); found != nullptr && child->state() != Xellib::Task::Finished) {
            return found;
        }
    }
    return nullptr;
}

class GameSceneTest : public StageFixture {};

TEST_F(GameSceneTest, AStoryStageLoadsPlaysAndEndsAtTheResultThroughTheSceneController) {
    boot();
    game().gameMode = 1;
    game().StoryStartKind() = 1;
    game().SetChapterScript(1, 1);
    TGameScene* scene = startStage();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(bootEvents("StartGame"), 1);
    ASSERT_TRUE(runUntil([&] { return scene->GetActionTask() != nullptr; }));
    // Loaded in order, with the set-1 services published.
    EXPECT_EQ(bootEvents("StartGameLoad"), 1);
    EXPECT_EQ(bootEvents("EndGameLoad"), 1);
    EXPECT_EQ(CEnemyManager::GetCurrent(), scene->GetEnemyManager(1));
    EXPECT_EQ(GetCurrentGadgetManager(), &scene->GetGadgetManager());
    EXPECT_EQ(GetBarrierManager(), &scene->GetBarriers());
    EXPECT_EQ(CEventPack::GetGlobal(), &scene->GetEventPack());
    EXPECT_TRUE(scene->GetCurrentFlow()->HasCode());
    EXPECT_EQ(CLoadingScreen::GetInstance()->state, 1);
    EXPECT_FLOAT_EQ(CLoadingScreen::GetInstance()->progress, 1.0f);

    // The loading screen goes, the ready play task fades in and the action game starts.
    CLoadingScreen::GetInstance()->Close();
    ASSERT_TRUE(runUntil([&] { return bootEvents("StartActionGame") == 1; }));
    TGameAction* action = scene->GetActionTask();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsFlowRunning());
    ASSERT_NE(action->GetPlayerController(), nullptr);
    EXPECT_EQ(action->GetPlayerController()->GetPlayers().size(), 1u);
    EXPECT_EQ(game().playerPawn, action->GetPlayerController()->GetPlayerPawn());
    frames(3);
    EXPECT_GT(game().GetVar("StageFrames"), 0) << "the flow runs every frame";

    // The flow reports success: no clear logo ("ClearSceneFlow" 0), so the stage ends and the controller
    // shows the result.
    game().SetVar("Trigger", 1);
    ASSERT_TRUE(runUntil([&] { return stageScene() == nullptr; }));
    EXPECT_EQ(bootEvents("EndActionGame"), 1);
    EXPECT_EQ(bootEvents("EndGame"), 1);
    EXPECT_EQ(game().playerPawn, nullptr) << "the player went with the play task";
    EXPECT_EQ(CEnemyManager::GetCurrent(), nullptr);
    EXPECT_EQ(GetCurrentGadgetManager(), nullptr);
    EXPECT_EQ(CEventPack::GetGlobal(), nullptr);
    frame();
    EXPECT_NE(findChild<TResultScene>(loader->GetControlScene()), nullptr);
}

} // namespace
