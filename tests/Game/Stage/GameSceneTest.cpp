/*
 * Runs whole stages through the scene objects and checks what loading, play, results, restarts,
 * area changes and survival waves leave behind. A test chooses mode, script and extra data first,
 * because these have to be in place before the stage starts. It then steers play mostly through
 * the game variable "Trigger" (1 reports success, 4 goes to the next area, 5 to the next survival
 * wave) and waits with runUntil() for the state or counted event that follows. The play task is
 * replaced during a stage, so the tests fetch it again through the scene after each change. Global
 * pointers and event counters show what was published, withdrawn or repeated.
 */
#include "tests/Game/Stage/StageFixture.h"

#include "Common/Fade.h"
#include "Common/TimeScaleComponent.h"
#include "Game/Camera/PlayerCamera.h"
#include "Game/Enemy/AIBehaviourData.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/StageDataPackMap.h"
#include "Game/Inventory/GameInventory.h"
#include "Game/Movie/PlayMovie.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Player/PlayerController.h"
#include "Game/Presentation/EffectComponent.h"
#include "Game/Scene/ResultScene.h"
#include "Game/Scene/SceneEventHub.h"
#include "Game/Script/FlowController.h"
#include "Game/Script/FlowSet.h"
#include "Game/Stage/GameOver.h"
#include "Game/Stage/GamePause.h"
#include "Game/Stage/StageServices.h"
#include "Menu/PauseUiCtrl.h"
#include "Platform/Store/SteamApi.h"
#include "Platform/Store/Testing.h"
#include "Runtime/Private/Obj/AttackGameObject.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "SampleGame/SampleContent.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "tests/support/StoreAchievements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using StageTest::findChild;
using StageTest::StageFixture;

class GameSceneTest : public StageFixture {
protected:
    // Counts matches, not lines: a word that stands twice on one line counts twice. The search
    // resumes one character after each match, so overlapping matches count too, and "aa" is found
    // twice in "aaa".
    static int countLines(const std::string& text, const std::string& word) {
        int count = 0;
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            ++count;
        }
        return count;
    }
    // The pause screen's restart.
    void restart() {
        // The task is used without a null check, so a caller must first wait until the stage has
        // its play task. The pointer is meant for the pause only, since the restart puts another
        // play in its place.
        TGameAction* first = stageScene()->GetActionTask();
        game().SetVar("NowActionPlayTime", 1);
        first->postEvent(2);
        // Event 2 brings up the pause as a child of the play task, but its menu takes some frames
        // to be ready. A failed ASSERT leaves only this helper, so the caller goes on to its own
        // wait.
        ASSERT_TRUE(runUntil([&] {
            const auto* pause = findChild<TGamePause>(first);
            return pause != nullptr && pause->GetPauseState() == TGamePause::kMenu;
        }));
        EXPECT_TRUE(XelEngine::WorldManager::getInstance()->params()->paused != 0);
        // The request is set before Close(), so the choice is already there when the closed menu
        // is acted on. The helper returns without waiting for the restart; callers read the
        // "ResetGame" count beforehand and wait for it to rise.
        CPauseUiCtrl::GetInstance()->restartRequested = true;
        CPauseUiCtrl::GetInstance()->Close();
    }
    // A survival run from a wave, its flow running; null when it never got there.
    TGameScene* playSurvival(std::int32_t startWave) {
        // Needs boot() first. ASSERT macros cannot be used in a function that returns a value, so
        // failure is reported as null and the caller asserts on it. The start wave counts from
        // zero: 0 plays "sv01" and 7 plays "sv08".
        game().gameMode = 3;
        game().StoryStartKind() = 2;
        game().survivalStartWave = startWave;
        game().SetSurvivalScript(1);
        TGameScene* scene = startStage();
        if (!runUntil([&] { return scene->GetActionTask() != nullptr; })) {
            return nullptr;
        }
        // Set as soon as the play task exists and before the wait for its flow. 1000 lies far
        // above the start waves used here, the highest of which is 199.
        game().SetVar("MaxSurvivalWave", 1000);
        return runUntil([&] { return scene->GetActionTask()->IsFlowRunning(); }) ? scene : nullptr;
    }
};

TEST_F(GameSceneTest, AStoryStageLoadsPlaysAndEndsAtTheResultThroughTheSceneController) {
    boot();
    choose(1);
    TGameScene* scene = startStage();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(bootEvents("StartGame"), 1);
    ASSERT_TRUE(runUntil([&] { return scene->GetActionTask() != nullptr; }));
    // Loaded in order, with the set-1 services published.
    EXPECT_EQ(bootEvents("StartGameLoad"), 1);
    EXPECT_EQ(bootEvents("EndGameLoad"), 1);
    // These globals must point at the objects of this very scene, not merely be set. The checks
    // after the stage's end expect the enemy manager, gadget manager and event pack to be null
    // again.
    EXPECT_EQ(CEnemyManager::GetCurrent(), scene->GetEnemyManager(1));
    EXPECT_EQ(GetCurrentGadgetManager(), &scene->GetGadgetManager());
    EXPECT_EQ(GetBarrierManager(), &scene->GetBarriers());
    EXPECT_NE(scene->GetBarriers().GetPolyData(), nullptr) << "the barriers' shape from the touch pack";
    EXPECT_EQ(CEventPack::GetGlobal(), &scene->GetEventPack());
    EXPECT_TRUE(scene->GetCurrentFlow()->HasCode());
    CLoadingScreen* loading = CLoadingScreen::GetInstance();
    EXPECT_FLOAT_EQ(loading->progress, 1.0f);

    // The loading screen goes by itself (its drops light until it has finished), the ready play task
    // fades in and the action game starts.
    EXPECT_TRUE(runUntil([&] { return loading->state == 2; }, 400)) << loading->state;
    ASSERT_TRUE(runUntil([&] { return bootEvents("StartActionGame") == 1; }));
    EXPECT_EQ(loading->state, -1);
    TGameAction* action = scene->GetActionTask();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsFlowRunning());
    ASSERT_NE(action->GetPlayerController(), nullptr);
    EXPECT_EQ(action->GetPlayerController()->GetPlayers().size(), 1u);
    EXPECT_EQ(game().playerPawn, action->GetPlayerController()->GetPlayerPawn());
    ASSERT_NE(CGameInventory::GetGlobal(), nullptr);
    EXPECT_EQ(CGameInventory::GetGlobal()->GetPlayerController(), action->GetPlayerController())
        << "the ring buffs reach the heroines through it";
    frames(3);
    EXPECT_GT(game().GetVar("StageFrames"), 0) << "the flow runs every frame";

    // The flow reports success: no clear logo ("ClearSceneFlow" 0), so the stage ends and the controller
    // shows the result.
    // The orbs picked up on the way are the result's experience.
    game().SetVar("ResultExp", 120);
    game().SetVar("Trigger", 1);
    // From here on the scene is gone and the local pointers "scene" and "action" must not be used.
    // The checks below go through the globals, the counters and the loader instead.
    ASSERT_TRUE(runUntil([&] { return stageScene() == nullptr; }));
    EXPECT_EQ(bootEvents("EndActionGame"), 1);
    EXPECT_EQ(bootEvents("EndGame"), 1);
    EXPECT_EQ(game().playerPawn, nullptr) << "the player went with the play task";
    // The inventory itself outlives the stage; only its link to the controller is cleared. That is
    // why GetGlobal() can still be dereferenced here.
    EXPECT_EQ(CGameInventory::GetGlobal()->GetPlayerController(), nullptr)
        << "no ring buff reaches a controller that went with the play task";
    EXPECT_EQ(CEnemyManager::GetCurrent(), nullptr);
    EXPECT_EQ(GetCurrentGadgetManager(), nullptr);
    EXPECT_EQ(CEventPack::GetGlobal(), nullptr);
    ASSERT_TRUE(runUntil([&] { return findChild<TResultScene>(loader->GetControlScene()) != nullptr; }));

    // Without a result screen in the data the result leaves for the menu by itself; the save data
    // manager writes the game image.
    std::vector<std::uint8_t> saved;
    // Both conditions are needed: the file must hold the game, and the result scene must have
    // left. The bytes found are handed back in "saved" for the check below.
    ASSERT_TRUE(runUntil([&] {
        return saveFileHoldsTheGame(saved) && findChild<TResultScene>(loader->GetControlScene()) == nullptr;
    })) << "the result never reached the save file";
    // The image goes into a fresh game object, so the 120 read from it can only come from the file
    // and not from the running game. It is the number put into "ResultExp" before the stage ended.
    CGameCom reread;
    std::copy(saved.begin(), saved.end(), reread.GetSaveImage());
    EXPECT_EQ(reread.GetPlayerRecord(0, 0)[1], 120);
}

TEST_F(GameSceneTest, AScriptReleasesALoadedFileOfTheCatalogueItNames) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    // Asking twice for one name must give the same catalogue. "Enemy", "AI" and "Field" have
    // catalogues apart from "Game", while a name that is not known falls back to "Game".
    EXPECT_EQ(scene->GetCatalogue("Enemy"), scene->GetCatalogue("Enemy"));
    EXPECT_NE(scene->GetCatalogue("Enemy"), scene->GetCatalogue("Game"));
    EXPECT_NE(scene->GetCatalogue("AI"), scene->GetCatalogue("Game"));
    EXPECT_NE(scene->GetCatalogue("Field"), scene->GetCatalogue("Game"));
    EXPECT_EQ(scene->GetCatalogue("Anything"), scene->GetCatalogue("Game"));
    CFileCatalog* catalog = scene->GetCatalogue("Game");
    // Both files must be present beforehand, or the null results further down would prove nothing.
    ASSERT_NE(catalog->Find(CHashWrap("talk_pack")), nullptr);
    ASSERT_NE(catalog->Find(CHashWrap("demo_voice")), nullptr);

    // The record names the catalogue first and the file second. Each check follows its Send() with
    // no frame in between, so the release has to happen within the call.
    FlowCommand::DeleteFileResourceRecord record{"Enemy", "talk_pack"};
    game().bootHub->Send(CHashWrap("DeleteFileResource"), &record);
    EXPECT_NE(catalog->Find(CHashWrap("talk_pack")), nullptr) << "not in the catalogue named";
    record = {"Game", "talk_pack"};
    game().bootHub->Send(CHashWrap("DeleteFileResource"), &record);
    EXPECT_EQ(catalog->Find(CHashWrap("talk_pack")), nullptr);
    record = {"Unknown", "demo_voice"};
    game().bootHub->Send(CHashWrap("DeleteFileResource"), &record);
    EXPECT_EQ(catalog->Find(CHashWrap("demo_voice")), nullptr) << "any other name selects \"Game\"";
    // Nothing is checked after this one: the request for a file that is not loaded only has to
    // return.
    record = {"Game", "not_loaded"};
    game().bootHub->Send(CHashWrap("DeleteFileResource"), &record);
}

// The heroine's AI data is loaded with the stage as the enemies' is, and her AI finds it by name.
TEST_F(GameSceneTest, TheHeroinesAIDataIsKeptForTheStageBesideTheEnemies) {
    // Added before play(), because the stage reads its files while it loads.
    tree.moreFiles.push_back({"ai_eko", "AI/ai_eko.cat", TestSupport::HeroineAIData()});
    ASSERT_NE(play(), nullptr);
    const StageDataPackMap* packs = GetStageDataPackMap();
    ASSERT_NE(packs, nullptr);
    EXPECT_EQ(packs->count(CHashWrap("ai_zmb")), 1u);
    EXPECT_EQ(packs->count(CHashWrap("ai_eko")), 1u);
    AIBehaviourData data;
    EXPECT_TRUE(data.Load("ai_eko"));
}

// A data error in a flow script stops that run with one line; the stage plays on.
TEST_F(GameSceneTest, AnUndeclaredVariableStopsOnlyItsRunAndTheStageGoesOn) {
    using TestSupport::FlowCodeWriter;
    // Entry 0 writes 1 to a variable that is declared nowhere, which is the data error wanted. The
    // script has to be in the tree before play() builds the stage from it.
    tree.globalBehavior =
        FlowCodeWriter(1).entry(0).mov(FlowCodeWriter::kI32, "NoSuchVariable", 1).end().build();
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    // Capturing starts before play(), since the error may already be printed while the stage
    // starts. No ASSERT may stand between here and the end of the capture: an early return would
    // leave the output captured. For that reason a null scene is only tolerated below and asserted
    // on afterwards.
    testing::internal::CaptureStdout();
    TGameScene* scene = play();
    const std::int32_t before = scene != nullptr ? game().GetVar("StageFrames") : 0;
    frames(10);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(scene, nullptr);
    // Ten frames must add at least ten to the flow's own counter, which shows that the stage's
    // flow was not stopped along with the faulty run.
    EXPECT_GE(game().GetVar("StageFrames"), before + 10);
    EXPECT_EQ(countLines(out, "does not declare"), 1) << out;
}

// The flow's code lives in "flow_data" and its placement in the script's own file: a script cannot
// release either under itself.
TEST_F(GameSceneTest, AScriptCannotReleaseTheFilesItsFlowRunsFrom) {
    using TestSupport::FlowCodeWriter;
    using Arg = FlowCodeWriter::Arg;
    constexpr int kDeleteFileResource = 73;
    // The releases run once. The body is entered when "Trigger" is 6, and its last step sets it
    // back to 0, so the ten frames that follow give two refusals and not twenty.
    tree.globalBehavior = FlowCodeWriter(1)
                              .entry(0)
                              .ifJump(FlowCodeWriter::kI32, FlowCodeWriter::kEq, "Trigger", 6, "end")
                              .command(kDeleteFileResource, {Arg::text("Game"), Arg::text("flow_data")})
                              .command(kDeleteFileResource, {Arg::text("Game"), Arg::text("stage01")})
                              .command(kDeleteFileResource, {Arg::text("Game"), Arg::text("demo_voice")})
                              .mov(FlowCodeWriter::kI32, "Trigger", 0)
                              .label("end")
                              .end()
                              .build();
    // Here play() can come before the capture, because the releases wait for "Trigger" to become
    // 6.
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    CFileCatalog* catalog = scene->GetCatalogue("Game");
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    game().SetVar("Trigger", 6);
    const std::int32_t before = game().GetVar("StageFrames");
    frames(10);
    const std::string out = testing::internal::GetCapturedStdout();
    // Two refusals, one for "flow_data" and one for "stage01". The third file is let go without
    // such a line.
    EXPECT_EQ(countLines(out, "held by the running flow"), 2) << out;
    EXPECT_NE(catalog->Find(CHashWrap("flow_data")), nullptr);
    EXPECT_NE(catalog->Find(CHashWrap("stage01")), nullptr);
    EXPECT_EQ(catalog->Find(CHashWrap("demo_voice")), nullptr) << "other files are released";
    EXPECT_GE(game().GetVar("StageFrames"), before + 10) << "the flow keeps counting";
}

TEST_F(GameSceneTest, TheOverBerserkLookIsTheStagesOwnPostEffectVariant) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    TPlayerController* controller = scene->GetActionTask()->GetPlayerController();
    ASSERT_NE(controller, nullptr);
    const CStringHash expected = scene->GetActionTask()->Setting().sceneHub->MakeOverBerserkPostEffectName();
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the name begins with "overberserk_".
    EXPECT_EQ(std::string(expected.GetString()).rfind("overberserk_", 0), 0u);
    // The counts are taken now and compared as differences, so effects registered while the stage
    // started do not matter. Entering the state must add exactly one registration, and the change
    // to plain berserk must add exactly one removal.
    const int registered = appEvents("RegisterPostEffect");
    const int unregistered = appEvents("UnregisterPostEffect");
    controller->GetPlayerPawn()->Send("StartOverBerserk", nullptr);
    EXPECT_EQ(appEvents("RegisterPostEffect"), registered + 1);
    EXPECT_STREQ(controller->overBerserkEffect.name.GetString(), expected.GetString());
    EXPECT_EQ(controller->overBerserkEffect.name.GetHash(), expected.GetHash());
    controller->GetPlayerPawn()->Send("StartBerserk", nullptr);
    EXPECT_EQ(appEvents("UnregisterPostEffect"), unregistered + 1);
}

TEST_F(GameSceneTest, ThePrologueComesFirstOnlyForANewStoryFromChapterZero) {
    boot();
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    ASSERT_NE(settings, nullptr);
    // Each language's movie gets its own settings group, for example "EN_PrologueMoviePlayInfo",
    // whose file name is the movie's name. The path that is played therefore tells which language
    // was picked.
    for (const char* movie : {"Prologue", "TW_Prologue", "CH_Prologue", "KO_Prologue", "EN_Prologue"}) {
        auto& group = settings->ObtainGroup(CHashWrap((std::string(movie) + "MoviePlayInfo").c_str()));
        group.texts[CHashWrap("FileName")] = movie;
        for (const char* key : {"Width", "Height", "Volume", "SystemFreq"}) {
            group.firstNumbers[CHashWrap(key)] = 0;
        }
    }
    struct Case {
        std::int32_t mode;
        std::int32_t startKind;
        std::int32_t stageId;
        std::uint8_t continueGame;
        bool prologue;
    };
    // The first row is the only one that shows the prologue. Each later row changes one value of
    // it: start kind 1, start kind 2, stage 3, a continued game, mode 5 and mode 2. A failure thus
    // points at a single condition.
    const Case cases[] = {
        {1, 0, 0, 0, true},  {1, 1, 0, 0, false}, {1, 2, 0, 0, false}, {1, 0, 3, 0, false},
        {1, 0, 0, 1, false}, {5, 0, 0, 0, false}, {2, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        game().gameMode = c.mode;
        game().StoryStartKind() = c.startKind;
        game().SetSelectingStageId(c.stageId);
        game().SetFlag("ContinueGame", c.continueGame);
        game().SetChapterScript(1, 1);
        TGameScene* scene = startStage();
        ASSERT_NE(scene, nullptr);
        frames(3);
        auto* movie = findChild<TPlayMovie>(scene);
        EXPECT_EQ(movie != nullptr, c.prologue) << "mode " << c.mode << " kind " << c.startKind;
        if (movie != nullptr) {
            // The text language of the booted game is English.
            EXPECT_NE(movie->Info().path.find("EN_Prologue"), std::string::npos) << movie->Info().path;
        }
        // State -1 is what the loading screen shows once play has begun, as the first test reads
        // it. Leaving that value here proves that a stage without the prologue goes on to load.
        if (!c.prologue) {
            EXPECT_TRUE(runUntil([&] { return CLoadingScreen::GetInstance()->state != -1; }, 400));
        }
    }
    // Indexed by the language number. English stands at 1 and again at 5, while number 0 takes the
    // movie without a prefix.
    const char* byLanguage[] = {"Prologue",    "EN_Prologue", "TW_Prologue",
                                "CH_Prologue", "KO_Prologue", "EN_Prologue"};
    for (std::int32_t language = 0; language < 6; ++language) {
        EXPECT_STREQ(TGameScene::PrologueMovie(language), byLanguage[language]) << language;
    }
}

TEST_F(GameSceneTest, TheSecondPartOfTheTwoPartStageFollowsTheIntermediateResultOnTheSecondSet) {
    // Indexed by difficulty, and not in step with it: 0, 1 and 5 share level 00, 2 and 4 share
    // level 01, and 3 alone has level 02.
    const char* byDifficulty[] = {"cp25_lv00spt", "cp25_lv00spt", "cp25_lv01spt",
                                  "cp25_lv02spt", "cp25_lv01spt", "cp25_lv00spt"};
    for (std::int32_t difficulty = 0; difficulty < 6; ++difficulty) {
        EXPECT_EQ(TGameScene::SecondPartScriptName(difficulty), byDifficulty[difficulty]) << difficulty;
    }
    boot();
    game().gameMode = 1;
    game().StoryStartKind() = 1;
    game().difficulty = 2;
    game().SetSelectingStageId(23);
    game().SetChapterScript(1, 1);
    // Guards the setup: mode 1 with stage 23 has to count as a two-part stage, or the success
    // reported below would end the stage as in the first test.
    ASSERT_TRUE(IsTwoPartStage(game()));
    TGameScene* scene = startStage();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(runUntil([&] { return scene->GetActionTask() != nullptr; }));
    ASSERT_TRUE(runUntil([&] { return bootEvents("StartActionGame") == 1; }));
    CFlowController* firstPart = scene->GetCurrentFlow();

    game().SetVar("Trigger", 1);
    // The intermediate result hangs below the stage scene. A final result is found below the
    // loader's control scene instead, after the stage has gone.
    ASSERT_TRUE(runUntil([&] { return findChild<TResultScene>(scene) != nullptr; }));
    EXPECT_TRUE(scene->IsSecondPart());
    EXPECT_NE(scene->GetCurrentFlow(), firstPart);
    EXPECT_EQ(bootEvents("EndActionGame"), 1);
    EXPECT_EQ(stageScene(), scene) << "the scene controller is not involved";

    // The result closes: play goes on with the second script, ready at 13 without a new load.
    TResultScene* result = findChild<TResultScene>(scene);
    // Closes the result from outside by putting it in its end state, so the test needs no button
    // press.
    result->setState(result->End());
    ASSERT_TRUE(runUntil([&] {
        return scene->GetActionTask() != nullptr && scene->GetActionTask()->Setting().readyEvent == 13;
    }));
    EXPECT_EQ(CEnemyManager::GetCurrent(), scene->GetEnemyManager(2));
    EXPECT_TRUE(scene->GetCurrentFlow()->HasCode());
    EXPECT_EQ(scene->GetCurrentFlow()->GetFieldNumber(0), 1);
    // The second part starts afresh. A change of area sets this flag to 1 instead, and the
    // variables carry over.
    EXPECT_EQ(scene->GetActionTask()->Setting().continueFlag, 0);
}

TEST_F(GameSceneTest, ARestartKeepsThePracticeGoingButTakesAStoryBackToItsContinuePoint) {
    boot();
    for (const std::int32_t mode : {4, 1}) {
        game().gameMode = mode;
        game().StoryStartKind() = 1;
        game().SetChapterScript(1, 1);
        // The starting values make each mode change just one flag. Practice (4) drops the continue
        // flag from 1 to 0 and leaves the music flag at 0; the story (1) keeps the continue flag
        // at 1 and raises the music flag from 0 to 1.
        game().continueArea = 0;
        game().continueFlag = 1;
        game().storyMusicFlag = 0;
        TGameScene* scene = startStage();
        ASSERT_NE(scene, nullptr);
        // Both modes run after one boot and the event counts go on rising, so each round compares
        // with a count read in that round rather than with a fixed number.
        const int plays = bootEvents("StartActionGame");
        ASSERT_TRUE(runUntil([&] {
            return scene->GetActionTask() != nullptr &&
                   scene->GetActionTask()->GetPlayerController() != nullptr &&
                   !scene->GetActionTask()->GetPlayerController()->GetPlayers().empty();
        }));
        // The player pauses once play has started (the loading screen has gone).
        ASSERT_TRUE(runUntil([&] { return bootEvents("StartActionGame") > plays; }));
        const int started = bootEvents("ResetGame");
        restart();
        ASSERT_TRUE(
            runUntil([&] { return scene->GetActionTask() != nullptr && bootEvents("ResetGame") > started; }));
        EXPECT_EQ(game().continueFlag, mode == 4 ? 0 : 1) << mode;
        EXPECT_EQ(game().storyMusicFlag, mode == 4 ? 0 : 1) << mode;
        EXPECT_FALSE(XelEngine::WorldManager::getInstance()->params()->paused != 0);
    }
}

TEST_F(GameSceneTest, ARestartDeletesTheAttacksTimeScalesAndEffectPlayersOfThePlayBefore) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    // Four kinds of leftovers are made outside the scene's own start: an attack, a time scale and
    // two effect players, one with a parent and one without.
    XelEngine::AttackGameObject* attack = XelEngine::createAttackGameObject(&manager);
    auto* slowMotion = XelEngine::createComponent<CTimeScaleComponent>(false);
    XelEngine::GameObject* holder = nullptr;
    XelEngine::createGameObject(&manager, holder);
    // An effect player below another object is no root, and goes all the same.
    CEffectComponent* attached = CEffectComponent::CreateChild({.parent = holder});
    CEffectComponent* alone = CEffectComponent::CreateUnnamed(nullptr, true, true, false);
    ASSERT_NE(attached, nullptr);
    ASSERT_NE(alone, nullptr);
    ASSERT_FALSE(manager.isDeleted(slowMotion));

    const int started = bootEvents("ResetGame");
    restart();
    ASSERT_TRUE(runUntil([&] { return bootEvents("ResetGame") > started; }));
    // The pointers may be stale here and are only passed to isDeleted(). The class name is read
    // just when the check fails, that is, while the object still exists.
    for (XelEngine::Component::ComponentBase* gone :
         std::initializer_list<XelEngine::Component::ComponentBase*>{attack, slowMotion, attached, alone}) {
        EXPECT_TRUE(manager.isDeleted(gone)) << gone->getClassName();
    }
    // The plain object that held an effect player is not swept away with it, so the test has to
    // delete it itself.
    EXPECT_FALSE(manager.isDeleted(holder));
    manager.deleteComponent(holder);
}

TEST_F(GameSceneTest, TheCameraResetTurnsTheCameraBehindThePlayerAtOnce) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    TPawn* player = game().playerPawn;
    ASSERT_NE(player, nullptr);
    auto* camera = findChild<TPlayerCamera>(scene->GetActionTask());
    ASSERT_NE(camera, nullptr);
    // The test heroine has no body: her place and turn are answered here.
    for (const auto& [query, answer] : {std::pair{"GetTrans", Xellib::Vector4{4.0f, 0.0f, -2.0f, 1.0f}},
                                        std::pair{"GetRotate", Xellib::Vector4{0.0f, 0.5f, 0.0f, 0.0f}}}) {
        // The answer is copied into the handler, because the list looped over is gone by the time
        // the camera asks. The result is written through the pointer in the query's block.
        player->Bind(CHashWrap(query), [answer = answer](void* data) {
            *static_cast<Xellib::Vector4*>(static_cast<PawnTransformBlock*>(data)->value) = answer;
            return false;
        });
    }
    const Xellib::Vector4 eyeBefore = camera->GameCamera().getPosition();
    // No frame runs between this and the checks, so the camera must turn within the call. From her
    // place (4, 0, -2) the focus becomes (4, 1, -2), one unit higher. Her turn of 0.5 puts the
    // camera at 0.5 plus pi, about 3.64, which is the same direction as -2.64.
    game().bootHub->Send(CHashWrap("ResetGameCamera"), nullptr);
    EXPECT_FLOAT_EQ(camera->state.current.focus.x, 4.0f);
    EXPECT_FLOAT_EQ(camera->state.current.focus.y, 1.0f);
    EXPECT_FLOAT_EQ(camera->state.current.focus.z, -2.0f);
    // The same direction, whichever turn the camera counts it in.
    EXPECT_NEAR(std::remainder(camera->state.current.yaw - (0.5f + 3.14159265f), 6.2831853f), 0.0f, 1e-4f);
    // The view follows before the next frame.
    const Xellib::Vector4 eyeAfter = camera->GameCamera().getPosition();
    EXPECT_NE(eyeAfter.x, eyeBefore.x);
}

TEST_F(GameSceneTest, AnAreaOfTheSameFieldRestartsPlayWithoutLoadingTheField) {
    boot();
    choose(1);
    TGameScene* scene = startStage();
    ASSERT_TRUE(runUntil([&] { return scene->GetActionTask() != nullptr; }));
    ASSERT_TRUE(runUntil([&] { return bootEvents("StartActionGame") == 1; }));
    // Reads the name anew on each call, so the same helper shows the effect before and after the
    // field changes.
    const auto postEffect = [&] { return std::string(scene->SceneHub().ScenePostEffect().name.GetString()); };
    EXPECT_EQ(scene->GetFieldNumber(), 0);
    EXPECT_EQ(postEffect(), "bg00_town");
    EXPECT_STREQ(scene->GetCurrentFieldScript()->GetName().GetString(), "bg00_town");

    // Areas 0 and 1 share field 0.
    game().SetVar("Trigger", 4);
    // The first start already counted one "ResetGame", so the first change of area makes two and
    // the next one three.
    ASSERT_TRUE(runUntil([&] { return scene->GetActionTask() != nullptr && bootEvents("ResetGame") == 2; }));
    EXPECT_EQ(game().currentArea, 1);
    EXPECT_EQ(scene->GetFieldNumber(), 0);
    EXPECT_STREQ(scene->GetCurrentFieldScript()->GetName().GetString(), "bg00_town");
    EXPECT_EQ(scene->GetActionTask()->Setting().continueFlag, 1) << "the variables carry over";
    EXPECT_EQ(bootEvents("EndActionGame"), 1);

    // Area 2 lies on field 1.
    ASSERT_TRUE(runUntil([&] { return bootEvents("StartActionGame") == 2; }));
    game().SetVar("Trigger", 4);
    ASSERT_TRUE(runUntil([&] { return scene->GetActionTask() != nullptr && bootEvents("ResetGame") == 3; }));
    EXPECT_EQ(game().currentArea, 2);
    EXPECT_EQ(scene->GetFieldNumber(), 1);
    EXPECT_EQ(postEffect(), "bg01_forest");
    EXPECT_STREQ(scene->GetCurrentFieldScript()->GetName().GetString(), "bg01_forest");
}

TEST_F(GameSceneTest, ASurvivalWaveOnAnotherFieldLetsThePawnsVolumeContactsGoBeforeTheFieldGoes) {
    boot();
    struct Case {
        std::int32_t startWave;
        bool newField;
    };
    // From "sv01" (field 0) to "sv02" (field 0) and to "sv101" (field 1).
    for (const Case& c : {Case{0, false}, Case{149, true}}) {
        TGameScene* scene = playSurvival(c.startWave);
        ASSERT_NE(scene, nullptr);
        std::vector<std::string> order;
        CEvent fieldWatch;
        // The watcher hangs below the game's event object to hear the field's end, while the
        // pawn's handlers sit on the pawn itself. All of them write to one list, so the list shows
        // the order across both.
        game().eventObject->AddChild(&fieldWatch);
        fieldWatch.Bind(CHashWrap("FieldDestruct"), [&](void*) {
            order.push_back("FieldDestruct");
            return false;
        });
        TPawn* pawn = scene->GetActionTask()->SpawnPawn();
        ASSERT_NE(pawn, nullptr);
        for (const char* name : {"RemoveEventVolume", "Deactive"}) {
            pawn->Bind(CHashWrap(name), [&order, name](void*) {
                order.push_back(name);
                return false;
            });
        }
        game().SetVar("Trigger", 5);
        ASSERT_TRUE(runUntil([&] { return game().GetVar("NowSurvivalWave") == c.startWave + 1; }));
        if (c.newField) {
            // The pawn must drop its volume contacts and be deactivated while the field still
            // exists. In the other order it would let go of volumes that went with the field.
            EXPECT_EQ(order, (std::vector<std::string>{"RemoveEventVolume", "Deactive", "FieldDestruct"}));
        } else {
            // On the same field none of the three events may come. The first entry is read only
            // when the check fails, and then the list is not empty.
            EXPECT_TRUE(order.empty()) << order.front();
        }
        // The handlers refer to this round's list, which ends with the round, so the watcher must
        // not be left listening.
        fieldWatch.RemoveAllHandlers();
    }
}

TEST_F(GameSceneTest, SurvivalWavesPickTheirScriptAndUnlockTheirAchievements) {
    TestSupport::StoreAchievements store;
    boot();
    struct Case {
        std::int32_t startWave;
        std::uint8_t damaged;
        const char* script;
        const char* achievement;
        bool unlocked;
    };
    // A start wave plays the script one higher, and clearing it leads to the next: 7 clears wave 8
    // and gives "sv09", 148 gives "sv150". After script 150 the numbers go back, so 149 and 199
    // both give "sv101". The damaged run of wave 8 must stand before the undamaged one, since one
    // store serves all rows and would already hold the achievement. Wave 51 unlocks its own in
    // spite of damage.
    const Case cases[] = {
        {149, 0, "sv101_lv00spt", nullptr, false},
        {148, 0, "sv150_lv00spt", nullptr, false},
        {199, 0, "sv101_lv00spt", nullptr, false},
        {7, 1, "sv09_lv00spt", "ClearSurvival8NoDamage", false},
        {7, 0, "sv09_lv00spt", "ClearSurvival8NoDamage", true},
        {50, 1, "sv52_lv00spt", "ClearSurvival51", true},
    };
    for (const Case& c : cases) {
        TGameScene* scene = playSurvival(c.startWave);
        ASSERT_NE(scene, nullptr);
        // Set once the wave is running and before it is cleared, because setting up a wave puts
        // the mark back to 0.
        game().playerDamaged = c.damaged;
        game().SetVar("Trigger", 5);
        ASSERT_TRUE(runUntil([&] { return game().GetVar("NowSurvivalWave") == c.startWave + 1; }));
        EXPECT_STREQ(game().GetFlowScriptName().GetString(), c.script) << c.startWave;
        ASSERT_TRUE(runUntil([&] { return game().playerDamaged == 0; })) << "the wave was set up";
        if (c.achievement != nullptr) {
            EXPECT_EQ(Platform::Store::Testing::isAchieved(c.achievement), c.unlocked) << c.startWave;
        }
    }
}

} // namespace
