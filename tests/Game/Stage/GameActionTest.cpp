/*
 * Plays whole stages through the shared fixture and checks when the action game wakes, sleeps,
 * fades, ends and restarts. A test starts a stage, steers it by sending named events or by writing
 * script variables such as "Trigger", lets frames pass, and then reads back variables, child tasks
 * and counts of the events the application and boot layers received. Those counts add up over a
 * test, so a check either compares with a count taken just before or relies on what earlier steps
 * of the same test have raised. Waiting has a frame limit, so a missing event shows as a failed
 * check.
 */
#include "tests/Game/Stage/StageFixture.h"

#include "Common/Fade.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Player/PlayerController.h"
#include "Game/Stage/GameOver.h"
#include "Game/Stage/Tutorial.h"
#include "Platform/Rand.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/TutorialViewer.h"

#include <cmath>

namespace {

using StageTest::findChild;
using StageTest::StageFixture;

// Counts the named events a pawn receives.
class ActionPawnProbe {
public:
    // The handler captures this and is not unbound here, so a probe must keep its address while
    // the event can still arrive. The tests therefore hold probes through unique_ptr: a vector of
    // plain probes would move them when it grows.
    ActionPawnProbe(TPawn* pawn, const char* event) {
        pawn->Bind(event, [this](void*) {
            ++count;
            return false;
        });
    }
    int count = 0;
};

class GameActionTest : public StageFixture {
protected:
    // Goes to the game's event object. "GameFadeIn" is sent to the scene itself instead, so it
    // doesn't use this helper.
    void send(const char* name) { game().eventObject->Send(CHashWrap(name), nullptr); }
    // Collects direct children of the pawn manager in sibling order and skips finished tasks that
    // are still linked. The field test depends on this order, since it expects newly built pawns
    // at the end.
    std::vector<TPawn*> pawns() {
        std::vector<TPawn*> found;
        for (Xellib::Task* child = action()->GetPawnManager()->firstChild(); child != nullptr;
             child = child->nextSibling()) {
            if (auto* pawn = dynamic_cast<TPawn*>(child);
                pawn != nullptr && child->state() != Xellib::Task::Finished) {
                found.push_back(pawn);
            }
        }
        return found;
    }
};

TEST_F(GameActionTest, OverlappingFadesRaiseOnePairOfFadeEventsAndSleepTheActionGame) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    send("PlayActionGame");
    // The action game has to be awake first, otherwise the fade would have nothing to put to sleep
    // and the sleep count of 1 below could not come from it.
    ASSERT_TRUE(runUntil([&] { return appEvents("AwakeActionGame") == 1; }, 30));
    const int starts = appEvents("StartActionFade");
    const int ends = appEvents("EndActionFade");

    // Two fades back to back: the first ends when the second replaces it.
    scene->Send(CHashWrap("GameFadeIn"), nullptr);
    // Sent with no frame in between, so the second fade replaces the first before the first has
    // run. The pair still counts as one start.
    scene->Send(CHashWrap("GameFadeIn"), nullptr);
    EXPECT_EQ(appEvents("StartActionFade"), starts + 1);
    EXPECT_EQ(appEvents("SleepActionGame"), 1) << "a fade puts the action game to sleep";
    frames(2);
    // One registration is still without its counterpart: the replaced fade has unregistered and
    // the running one has not.
    EXPECT_EQ(appEvents("UnregisterActionFade"), appEvents("RegisterActionFade") - 1);
    EXPECT_EQ(appEvents("EndActionFade"), ends) << "the second fade still runs";
    ASSERT_TRUE(runUntil([&] { return scene->GetFade() == nullptr; }, 60));
    // The end event is looked for one frame after the scene has dropped its fade, not in the same
    // frame.
    frame();
    EXPECT_EQ(appEvents("EndActionFade"), ends + 1);
    EXPECT_EQ(appEvents("StartActionFade"), starts + 1);
    // Awake again once the fades are gone.
    ASSERT_TRUE(runUntil([&] { return appEvents("AwakeActionGame") == 2; }, 30));
}

TEST_F(GameActionTest, TheActionGameWakesOnlyAfterATenthOfASecondAwakeAndSleepsOnlyAfterWaking) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->IsActionActive()) << "a story stage waits for its script";
    // Play, a cutscene and its end inside a tenth of a second.
    send("PlayActionGame");
    // Arrives before a frame has run, so the action game has not woken yet. That is why no sleep
    // event follows: a sleep is reported only for a game that was awake.
    send("StartDemo");
    frame();
    send("EndDemo");
    frames(20);
    EXPECT_EQ(appEvents("SleepActionGame"), 0);
    EXPECT_EQ(appEvents("AwakeActionGame"), 1);
    EXPECT_TRUE(scene->IsActionActive());

    send("SleepAction");
    EXPECT_EQ(appEvents("SleepActionGame"), 1);
    EXPECT_FALSE(scene->IsActionActive());
    send("AwakeAction");
    // Three frames are too few for the wake delay, and the ten added below are enough. Both halves
    // are needed to show that the wake is delayed and not lost.
    frames(3);
    EXPECT_EQ(appEvents("AwakeActionGame"), 1);
    frames(10);
    EXPECT_EQ(appEvents("AwakeActionGame"), 2);

    // Playing during a fade stays asleep until the fade has ended.
    send("ClearActionGame");
    EXPECT_EQ(appEvents("SleepActionGame"), 2);
    scene->Send(CHashWrap("GameFadeIn"), nullptr);
    send("PlayActionGame");
    // Ten frames plus the three before them were enough for a wake above; here the running fade
    // holds it back, so the count stays at 2 until the fade is over.
    frames(10);
    EXPECT_FALSE(scene->IsActionActive());
    EXPECT_EQ(appEvents("AwakeActionGame"), 2);
    ASSERT_TRUE(runUntil([&] { return appEvents("AwakeActionGame") == 3; }, 60));
}

TEST_F(GameActionTest, ThePlayClockStartsPausedCountsWhileAwakeAndStopsAtItsLimit) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    frames(130);
    EXPECT_EQ(game().GetVar("NowActionPlayTime"), 0) << "paused until the action game wakes";
    send("PlayActionGame");
    frames(130);
    // Kept as a reference instead of a fixed number, because the clock starts only when the wake
    // delay is over. The checks below compare with it.
    const std::int32_t awake = game().GetVar("NowActionPlayTime");
    EXPECT_GE(awake, 1);
    send("SleepAction");
    frames(130);
    EXPECT_EQ(game().GetVar("NowActionPlayTime"), awake);
    send("AwakeAction");
    // The limit is set one above the current reading, so the clock may tick once more and must
    // then hold. If it stood at 2, it would stop at 3 however many of the 250 frames remain.
    game().SetVar("RecordPlayTimeMax", awake + 1);
    frames(250);
    EXPECT_EQ(game().GetVar("NowActionPlayTime"), awake + 1);
}

TEST_F(GameActionTest, ASuccessWithoutAClearLogoEndsTheStageTwoWorldSecondsLater) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    TPlayerController* controller = action()->GetPlayerController();
    // Taken before the trigger, so fades registered while the stage started don't count as its
    // ending.
    const int fades = appEvents("RegisterActionFade");
    game().SetVar("Trigger", 1);
    ASSERT_TRUE(runUntil([&] { return controller->controlSuspended == 0; }, 10)) << "event 11 at once";
    EXPECT_FALSE(action()->IsFlowRunning());
    // Brackets the delay: nothing may happen in these 100 frames, and the fade must be registered
    // within the next 40. A change to the frame step or the world's time scale would move this
    // window.
    frames(100);
    EXPECT_EQ(appEvents("RegisterActionFade"), fades) << "the stage has not ended yet";
    ASSERT_TRUE(runUntil([&] { return appEvents("RegisterActionFade") > fades; }, 40)) << "event 9 after 2 s";
}

TEST_F(GameActionTest, AFailedStoryStageShowsTheGameOverAndASurvivalRunStoresItsResults) {
    // The same failure, "Trigger" 2, is run in two modes. Mode 1 opens the game over and leaves
    // the result time at 0, while mode 3 opens none and stores the 42 written below.
    for (const std::int32_t mode : {1, 3}) {
        TGameScene* scene = play(mode);
        ASSERT_NE(scene, nullptr);
        game().SetVar("NowActionPlayTime", 42);
        game().SetVar("Trigger", 2);
        frames(3);
        EXPECT_EQ(findChild<TGameOver>(action()) != nullptr, mode == 1) << mode;
        EXPECT_EQ(game().GetVar("ResultActionPlayTime"), mode == 3 ? 42 : 0) << mode;
        EXPECT_FALSE(action()->IsFlowRunning());
        if (mode == 1) {
            // The question in the common window answers the player's cursor: the second button retries.
            CCommonWindow& window = CCommonUiCtrl::GetInstance()->commonWindow;
            ASSERT_TRUE(runUntil([&] { return window.mode == 1 && window.IsSettled(); }, 100))
                << "no question";
            EXPECT_EQ(window.cursor, 0);
            const int resets = bootEvents("ResetGame");
            // The cursor counts from 0 and the result is one above it here: one step right gives
            // cursor 1, and deciding gives result 2.
            press(TestSupport::kPadRight);
            EXPECT_EQ(window.cursor, 1);
            press(TestSupport::kPadDecide);
            EXPECT_EQ(window.result, 2);
            EXPECT_TRUE(runUntil([&] { return bootEvents("ResetGame") > resets; }, 300))
                << "the stage restarts";
        }
        // The next round starts another stage in the same fixture, so the old tree has to go
        // first. The event logs are emptied as well because they would otherwise carry over.
        root.destroyChildren();
        appSent.clear();
        bootSent.clear();
    }
}

TEST_F(GameActionTest, TheLastSurvivalWaveEndsTheRunAndASecondSignalWaitsForTheWaveChange) {
    TGameScene* scene = play(3);
    ASSERT_NE(scene, nullptr);
    // With "MaxSurvivalWave" 2 the next wave comes after wave 0 and the run ends after wave 1.
    game().SetVar("MaxSurvivalWave", 2);
    game().SetVar("NowSurvivalWave", 0);
    game().SetVar("Trigger", 5);
    ASSERT_TRUE(runUntil([&] { return game().GetVar("NowSurvivalWave") == 1; }, 200));
    EXPECT_FALSE(action()->IsFlowRunning()) << "between waves";
    // A second signal while the change goes on is left for later.
    game().SetFlag("NextWaveSignal", 1);
    frames(5);
    EXPECT_EQ(game().GetVar("NowSurvivalWave"), 1);
    ASSERT_TRUE(runUntil([&] { return action()->IsFlowRunning(); }, 200))
        << "the wave's flow starts after 1 s";
    EXPECT_EQ(game().GetFlag("NextWaveSignal"), 0) << "the new wave cleared the signal";

    game().SetVar("NowActionPlayTime", 7);
    // Wave 1 is the last one because waves count from 0 and the maximum is 2. The same trigger
    // that led to wave 1 before now stores the results.
    game().SetVar("Trigger", 5);
    ASSERT_TRUE(runUntil([&] { return game().GetVar("ResultSuvivalWave") == 1; }, 100));
    EXPECT_EQ(game().GetVar("NowSurvivalWave"), 1) << "no wave after the last";
    // At least 7, not exactly 7, because the clock may tick while the test waits for the result.
    EXPECT_GE(game().GetVar("ResultActionPlayTime"), 7);
    frames(130);
    EXPECT_EQ(game().GetVar("ResultActionPlayTime"), game().GetVar("NowActionPlayTime"))
        << "the clock stopped";
}

TEST_F(GameActionTest, PracticeRunsNoFlowAndEndsWithItsLastEnemy) {
    TGameScene* scene = play(4);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(action()->PracticeLimit(), game().practice.value);
    frames(10);
    EXPECT_EQ(game().GetVar("StageFrames"), 0) << "no flow in practice";
    game().SetVar("Trigger", 2);
    frames(5);
    EXPECT_EQ(findChild<TGameOver>(action()), nullptr) << "the script's failure is not looked at";
    ASSERT_TRUE(runUntil([&] { return action()->PracticeSpawned() == action()->PracticeLimit(); }, 2000));
    // Reaching the limit proves nothing about stopping there, so more frames run to give a surplus
    // enemy the chance to appear.
    frames(30);
    EXPECT_EQ(action()->PracticeSpawned(), action()->PracticeLimit()) << "never more than the limit";

    // Stuns of practice enemies do not count.
    const std::int32_t breaks = game().GetVar("RecordBreakAttack");
    std::vector<TPawn*> enemies;
    for (TPawn* pawn : pawns()) {
        // Leaves out the players, the game's own player pawn and the pawn that runs the current
        // field's script. What remains must be the practice enemies, and the size check below
        // confirms it against the limit.
        if (action()->GetPlayerController()->FindPlayerByName(pawn->GetName().c_str()) == nullptr &&
            pawn != game().playerPawn && pawn->GetScript() != scene->GetCurrentFieldScript()) {
            enemies.push_back(pawn);
        }
    }
    ASSERT_EQ(enemies.size(), static_cast<std::size_t>(action()->PracticeLimit()));
    enemies.front()->Send(CHashWrap("StartStun"), nullptr);
    EXPECT_EQ(game().GetVar("RecordBreakAttack"), breaks);

    // The game over comes with the last "Dead", once.
    const int gameOvers = appEvents("GameOver");
    // Stops one short of the end so that the last enemy stays alive. Writing i + 1 < size() also
    // avoids size() - 1, which would wrap around for an empty vector.
    for (std::size_t i = 0; i + 1 < enemies.size(); ++i) {
        enemies[i]->Send(CHashWrap("Dead"), nullptr);
    }
    EXPECT_EQ(appEvents("GameOver"), gameOvers);
    enemies.back()->Send(CHashWrap("Dead"), nullptr);
    // The repeated "Dead" of the same enemy must neither raise a second game over nor push the
    // defeated count past the limit.
    enemies.back()->Send(CHashWrap("Dead"), nullptr);
    EXPECT_EQ(appEvents("GameOver"), gameOvers + 1);
    EXPECT_EQ(action()->PracticeDefeated(), action()->PracticeLimit());
    EXPECT_EQ(action()->GetPlayerController()->controlSuspended, 0) << "camera and control given back";
    // After five world seconds the practice restarts.
    const int starts = bootEvents("ResetGame");
    frames(200);
    EXPECT_EQ(bootEvents("ResetGame"), starts);
    ASSERT_TRUE(runUntil([&] { return bootEvents("ResetGame") == starts + 1; }, 400));
}

TEST_F(GameActionTest, StunsCountUpToTheCapAndOneFieldDestructRemovesEveryFieldBuiltSinceTheLast) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    TPawn* spawned = action()->SpawnPawn();
    // Starts two below the cap and sends four stuns: the first two reach the cap and the other two
    // must leave it there instead of going to the cap plus 2.
    game().SetVar("RecordBreakAttack", CGameCom::kCounterCap - 2);
    for (int i = 0; i < 4; ++i) {
        spawned->Send(CHashWrap("StartStun"), nullptr);
    }
    EXPECT_EQ(game().GetVar("RecordBreakAttack"), CGameCom::kCounterCap);

    std::vector<std::unique_ptr<ActionPawnProbe>> probes;
    for (TPawn* pawn : pawns()) {
        probes.push_back(std::make_unique<ActionPawnProbe>(pawn, "Disappear"));
    }
    send("FieldBuild");
    send("FieldBuild");
    std::vector<TPawn*> all = pawns();
    ASSERT_EQ(all.size(), probes.size() + 2);
    // The two new fields come after the pawns already probed, so starting at the old size probes
    // just those two. With five probes before, indexes 5 and 6 would be added.
    for (std::size_t i = probes.size(); i < all.size(); ++i) {
        probes.push_back(std::make_unique<ActionPawnProbe>(all[i], "Disappear"));
    }
    send("FieldDestruct");
    int removed = 0;
    for (const auto& probe : probes) {
        EXPECT_LE(probe->count, 1);
        removed += probe->count;
    }
    EXPECT_EQ(removed, 3) << "the field of the start and the two built since";
    send("FieldDestruct");
    // Probe counts are never reset, so the sum is still 3 if the second destruct removed nothing;
    // a field removed twice would raise it.
    removed = 0;
    for (const auto& probe : probes) {
        removed += probe->count;
    }
    EXPECT_EQ(removed, 3);
}

TEST_F(GameActionTest, ASecondPlayerOfAnotherCharacterJoinsTheFirst) {
    boot();
    // Each pair is the second player's character and the expected number of players. The first
    // player has character 0, so a second 0 adds nobody, 1 joins, and -1 leaves the first player
    // alone.
    for (const auto& [second, players] : {std::pair<std::int32_t, std::size_t>{0, 1}, {1, 2}, {-1, 1}}) {
        game().gameMode = 1;
        game().StoryStartKind() = 1;
        game().SetChapterScript(1, 1);
        game().SetPlayerCharacter(game().player1, 0);
        game().SetPlayerCharacter(game().player2, second);
        TGameScene* scene = startStage();
        // Checks the action task, then the controller, then its players, so the short-circuit
        // keeps a null pointer from being followed while the stage is still being built.
        ASSERT_TRUE(runUntil([&] {
            return scene->GetActionTask() != nullptr &&
                   scene->GetActionTask()->GetPlayerController() != nullptr &&
                   !scene->GetActionTask()->GetPlayerController()->GetPlayers().empty();
        }));
        EXPECT_EQ(scene->GetActionTask()->GetPlayerController()->GetPlayers().size(), players) << second;
    }
}

TEST_F(GameActionTest, AScriptedTutorialPausesTheWorldUntilItsViewerCloses) {
    TGameScene* scene = play();
    ASSERT_NE(scene, nullptr);
    game().SetVar("Trigger", 3);
    ASSERT_TRUE(runUntil([&] { return findChild<TTutorial>(action()) != nullptr; }, 10));
    // The request variable is already back at 0 when the tutorial is up, and the tutorial's own
    // flag has been set.
    EXPECT_EQ(game().GetVar("TutorialEvent"), 0);
    EXPECT_EQ(game().GetFlag("OpenTutorial03"), 1);
    EXPECT_NE(XelEngine::WorldManager::getInstance()->params()->paused, 0);
    CTutorialViewer* viewer = CTutorialViewer::GetCommon();
    EXPECT_EQ(viewer->GetEntry().number, 3);
    // The buttons are pressed only after the viewer has reached state 1, so the test doesn't
    // depend on how input is treated during the opening.
    ASSERT_TRUE(runUntil([&] { return viewer->state == 1; }, 40)) << "the viewer never finished opening";
    // Opened by the script, cancel on the first page keeps it open; decide on its last page closes it.
    press(TestSupport::kPadCancel);
    frames(3);
    EXPECT_NE(findChild<TTutorial>(action()), nullptr);
    press(TestSupport::kPadDecide);
    EXPECT_TRUE(runUntil([&] { return findChild<TTutorial>(action()) == nullptr; }, 40));
    EXPECT_EQ(XelEngine::WorldManager::getInstance()->params()->paused, 0);
    // A tutorial already seen is not shown again and the flow goes on.
    game().SetVar("Trigger", 3);
    frames(3);
    EXPECT_EQ(findChild<TTutorial>(action()), nullptr);
    EXPECT_EQ(game().GetVar("TutorialEvent"), 0);
}

TEST_F(GameActionTest, APracticeEnemyStandsWhereTheRuntimeGeneratorPutsItFacingBack) {
    tree.fighters = false; // a fighter's build draws from the generator too (its first action's looks)
    TGameScene* scene = play(4);
    ASSERT_NE(scene, nullptr);
    // Finds the draw after which the generator gives 1234 then 500 (mod 1000: 234, 500).
    Crt::srand(1);
    // Counts the draws to discard so that the next two are the wanted pair. With skip 0 the pair
    // would be draws 1 and 2, with skip 1 draws 2 and 3. Seeding with 1 again below replays the
    // same sequence.
    std::uint64_t skip = 0;
    int previous = Crt::rand();
    for (;; ++skip) {
        const int next = Crt::rand();
        if (previous % 1000 == 234 && next % 1000 == 500) {
            break;
        }
        previous = next;
    }
    Crt::srand(1);
    for (std::uint64_t i = 0; i < skip; ++i) {
        Crt::rand();
    }
    // Spawned after the generator is in place, so this step must not draw from it, or the setup
    // below would get other numbers.
    TPawn* enemy = action()->SpawnPawn();
    Xellib::Vector4 position{};
    Xellib::Vector4 rotation{};
    // The handlers must be bound before the setup runs. They copy the values out during the call,
    // through the pointer inside the block.
    enemy->Bind(CHashWrap("SetTrans"), [&](void* data) {
        position = *static_cast<const Xellib::Vector4*>(static_cast<PawnTransformBlock*>(data)->value);
        return false;
    });
    enemy->Bind(CHashWrap("SetRotate"), [&](void* data) {
        rotation = *static_cast<const Xellib::Vector4*>(static_cast<PawnTransformBlock*>(data)->value);
        return false;
    });
    std::string aiScript;
    enemy->Bind(CHashWrap("SetAIScript"), [&](void* data) {
        aiScript = static_cast<const tsd::string*>(data)->c_str();
        return false;
    });
    const std::size_t live = scene->GetEnemyManager(1)->GetRemainGroup(-1);
    SetUpPracticeEnemy(action()->Setting(), enemy);
    EXPECT_EQ(aiScript, "ai_zmb") << "the AI's data name as the AI reads it";
    // The expected places fit (draw - 500) / 500: 500 gives 0 for x, and 234 gives -266 / 500 =
    // -0.532 for z. The rotation of pi about y turns the enemy around.
    EXPECT_NEAR(position.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(position.y, 0.1f);
    EXPECT_NEAR(position.z, -0.532f, 1e-6f);
    EXPECT_FLOAT_EQ(position.w, 1.0f);
    EXPECT_NEAR(rotation.y, 3.14159265f, 1e-6f);
    EXPECT_EQ(static_cast<std::size_t>(scene->GetEnemyManager(1)->GetRemainGroup(-1)), live + 1);
}

} // namespace
