#include "tests/Game/Stage/StageFixture.h"

#include "Common/Fade.h"
#include "Common/ShaderPatcher.h"
#include "Game/Character/CoolFinishScript.h"
#include "Game/Demo/AppEventerDemo.h"
#include "Game/Demo/DemoScreen.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnSelecter.h"
#include "Game/Player/PlayerController.h"
#include "Game/Scene/SceneEventHub.h"
#include "Game/Stage/DemoRequest.h"
#include "tests/support/PlacementWriter.h"

#include <cmath>
#include <memory>

namespace {

using StageTest::StageFixture;
using TestSupport::PlacementEntryWriter;

// Counts a pawn's named events and keeps the byte the last one carried.
class PawnProbe {
public:
    PawnProbe(TPawn* pawn, const char* event) {
        pawn->Bind(event, [this](void* data) {
            ++count;
            byte = data != nullptr ? *static_cast<const std::uint8_t*>(data) : 0xFF;
            return false;
        });
    }
    int count = 0;
    std::uint8_t byte = 0;
};

class DemoRequestTest : public StageFixture {
protected:
    // Plays the stage and records the cutscene events of the application hub; the theater holds every
    // cutscene until the test finishes it.
    TGameScene* start(std::int32_t mode) {
        TGameScene* scene = play(mode);
        if (scene == nullptr) {
            return nullptr;
        }
        game().eventObject->AddChild(&recorder);
        for (const char* name : {"StartDemo", "EndDemo", "ToDemoResolution", "ToActionResolution"}) {
            recorder.Bind(name, [this, text = std::string(name)](void*) {
                ++counts[text];
                return false;
            });
        }
        theater()->finishAtOnce = false;
        return scene;
    }
    TDemoTheater* theater() { return action()->GetTheater(); }
    TPlayerController* controller() { return action()->GetPlayerController(); }
    TPawn* player() { return controller()->GetPlayerPawn(); }
    // A practice enemy once the spawner made one.
    TPawn* enemy() {
        if (!runUntil([&] { return action()->PracticeSpawned() > 0; }, 200)) {
            return nullptr;
        }
        for (Xellib::Task* child = action()->GetPawnManager()->firstChild(); child != nullptr;
             child = child->nextSibling()) {
            auto* pawn = dynamic_cast<TPawn*>(child);
            if (pawn != nullptr && pawn->GetName() == "zk00_zmbman" &&
                pawn->state() != Xellib::Task::Finished) {
                return pawn;
            }
        }
        return nullptr;
    }
    // The cool finish the player's selecter hands to the stage.
    bool coolFinish(TPawn* attacker, TPawn* defeated) {
        step.scriptedFinish = CStringHash("CF_eko_zmb");
        return controller()->coolFinishCutscene(step, attacker, defeated);
    }
    const CDemoCastEntry* cast(const char* name) {
        const auto found = theater()->casts.find(CHashWrap(name));
        return found != theater()->casts.end() ? &found->second : nullptr;
    }

    CEvent recorder;
    std::map<std::string, int> counts;
    CoolFinishStep step;
};

void expectFlags(const CDemoCastEntry& cast, std::uint8_t kill, std::uint8_t sync, std::uint8_t move) {
    EXPECT_EQ(cast.killStagePawn, kill);
    EXPECT_EQ(cast.syncAppearance, sync);
    EXPECT_EQ(cast.moveStagePawn, move);
}

TEST_F(DemoRequestTest, WithoutCoolFinishAreasTheFinishPlaysAtTheAttackerWithRoleOneAndEndsHerFinish) {
    ASSERT_NE(start(4), nullptr);
    TPawn* attacker = player();
    TPawn* defeated = enemy();
    ASSERT_NE(attacker, nullptr);
    ASSERT_NE(defeated, nullptr);
    PawnProbe startAttack(attacker, "StartCoolFinishAttack");
    PawnProbe endAttack(attacker, "EndCoolFinishAttack");
    PawnProbe endDemo(attacker, "EndCoolFinishDemo");
    const Xellib::Vector4 at = attacker->GetTrans();

    ASSERT_TRUE(coolFinish(attacker, defeated));
    EXPECT_EQ(counts["StartDemo"], 1);
    EXPECT_EQ(startAttack.count, 1);
    EXPECT_EQ(startAttack.byte, 1);
    ASSERT_TRUE(runUntil([&] { return action()->IsDemoPlaying(); }, 60)) << "after the fade to black";

    ASSERT_EQ(theater()->requests.size(), 1u);
    const CDemoRequest& request = theater()->requests.front();
    EXPECT_STREQ(request.name.c_str(), "CF_eko_zmb");
    EXPECT_EQ(request.state, 2);
    EXPECT_EQ(request.startEvent, 3);
    EXPECT_EQ(request.endEvent, 4);
    EXPECT_EQ(request.fadeFlag, 0);
    EXPECT_EQ(request.scriptFlag, 0);
    EXPECT_EQ(request.stopFlow, 1);
    EXPECT_FLOAT_EQ(request.transform.m[0][0], 1.0f) << "yaw 0";
    EXPECT_FLOAT_EQ(request.transform.m[0][2], 0.0f);
    EXPECT_FLOAT_EQ(request.transform.m[0][3], at.x);
    EXPECT_FLOAT_EQ(request.transform.m[1][3], at.y);
    EXPECT_FLOAT_EQ(request.transform.m[2][3], at.z);

    const CDemoCastEntry* victim = cast("Enemy");
    ASSERT_NE(victim, nullptr);
    EXPECT_EQ(victim->pawn, defeated);
    EXPECT_EQ(victim->script, defeated->GetScript());
    EXPECT_EQ(victim->extra, action()->Setting().enemyCatalog);
    EXPECT_EQ(victim->role, 1);
    expectFlags(*victim, 1, 1, 1);
    const CDemoCastEntry* finisher = cast("Eko");
    ASSERT_NE(finisher, nullptr);
    EXPECT_EQ(finisher->pawn, attacker);
    EXPECT_EQ(finisher->extra, nullptr);
    EXPECT_EQ(finisher->role, 0);
    expectFlags(*finisher, 0, 1, 1);

    game().SetFlag("EnableComboTiming", 1);
    theater()->Finish();
    ASSERT_TRUE(runUntil([&] { return !action()->IsDemoPlaying(); }, 10));
    EXPECT_EQ(endAttack.count, 1);
    EXPECT_EQ(endAttack.byte, 1);
    EXPECT_EQ(endDemo.count, 1);
    EXPECT_EQ(game().GetFlag("EnableComboTiming"), 0);
}

TEST_F(DemoRequestTest, TheNearestCoolFinishAreaPlacesTheCutsceneOrOnlyKillsTheDefeatedPawn) {
    // The heroine stands at the origin; the nearer area decides. Play code, role code, yaw.
    struct Case {
        std::int16_t play;
        std::int16_t role;
        float yaw;
    };
    for (const Case c : {Case{0, 1, 0.0f}, Case{1, 2, 1.0f}, Case{1, 5, 0.0f}}) {
        SCOPED_TRACE(c.play * 10 + c.role);
        tree.placements = {PlacementEntryWriter()
                               .list(3)
                               .eventType(3)
                               .position(5.0f, 0.0f, 0.0f)
                               .rotation(0.0f, c.yaw, 0.0f)
                               .scale(2.0f, 2.0f, 2.0f)
                               .i16(0x40, c.play)
                               .i16(0x42, c.role),
                           PlacementEntryWriter()
                               .list(3)
                               .eventType(3)
                               .position(-8.0f, 0.0f, 0.0f)
                               .scale(2.0f, 2.0f, 2.0f)
                               .i16(0x40, c.play == 1 ? 0 : 1)
                               .i16(0x42, 1)};
        ASSERT_NE(start(4), nullptr);
        TPawn* attacker = player();
        TPawn* defeated = enemy();
        ASSERT_NE(defeated, nullptr);
        std::vector<std::unique_ptr<PawnProbe>> deaths;
        for (const char* event : {"DropOrb", "Dead", "Disappear"}) {
            deaths.push_back(std::make_unique<PawnProbe>(defeated, event));
        }
        PawnProbe startAttack(attacker, "StartCoolFinishAttack");
        ASSERT_TRUE(coolFinish(attacker, defeated));
        if (c.play != 1) {
            for (const auto& probe : deaths) {
                EXPECT_EQ(probe->count, 1);
            }
            EXPECT_EQ(startAttack.count, 0);
            EXPECT_EQ(counts["StartDemo"], 0);
            frames(20);
            EXPECT_TRUE(theater()->requests.empty());
        } else {
            EXPECT_EQ(deaths[1]->count, 0);
            ASSERT_TRUE(runUntil([&] { return action()->IsDemoPlaying(); }, 60));
            const CDemoRequest& request = theater()->requests.front();
            EXPECT_FLOAT_EQ(request.transform.m[0][3], 5.0f) << "at the area, not the attacker";
            EXPECT_NEAR(request.transform.m[0][0], std::cos(c.yaw), 1e-6f);
            EXPECT_NEAR(request.transform.m[0][2], std::sin(c.yaw), 1e-6f);
            ASSERT_NE(cast("Enemy"), nullptr);
            EXPECT_EQ(cast("Enemy")->role, c.role == 2 ? 2 : 0);
        }
        recorder.RemoveAllHandlers();
        counts.clear();
        root.destroyChildren();
        appSent.clear();
        bootSent.clear();
    }
}

TEST_F(DemoRequestTest, AFlowCutsceneCastsThePlayersSwitchesTheStageAndDropsARequestWhileOneWaits) {
    ASSERT_NE(start(1), nullptr);
    game().SetVar("Trigger", 0);
    game().RequestRealTimeDemo("demo_gate", 0, 1);
    ASSERT_TRUE(runUntil([&] { return action()->IsDemoPlaying(); }, 10));

    const CDemoRequest& request = theater()->requests.front();
    EXPECT_STREQ(request.name.c_str(), "demo_gate");
    EXPECT_EQ(request.startEvent, 3);
    EXPECT_EQ(request.endEvent, 4);
    EXPECT_EQ(request.scriptFlag, 1);
    EXPECT_EQ(request.fadeFlag, 1) << "\"DemoLoopFade\" is 0";
    EXPECT_EQ(request.stopFlow, 1);
    const CDemoCastEntry* heroine = cast("Eko");
    ASSERT_NE(heroine, nullptr);
    EXPECT_EQ(heroine->pawn, player());
    EXPECT_EQ(heroine->names.count(CHashWrap("EquipEkoSubWeapon")), 1u);
    expectFlags(*heroine, 0, 0, 1);

    EXPECT_EQ(game().GetFlag("PlayingDemo"), 1);
    EXPECT_EQ(ShaderPatcher::qk7Set().ditherFlag(), 0);
    EXPECT_EQ(counts["ToDemoResolution"], 1);
    EXPECT_FALSE(action()->OnDemoStart()) << "a second start";
    EXPECT_EQ(counts["ToDemoResolution"], 1);

    // Two exchange cutscenes in one frame: the second is dropped; the first waits for the play task,
    // which idles while the flow's cutscene plays.
    const Xellib::Vector4 at = player()->GetTrans();
    const float yaw = player()->GetRotateY();
    controller()->playCutIn("EXC_pl00_main", player());
    controller()->playCutIn("EXC_pl00_sub", player());
    EXPECT_EQ(counts["StartDemo"], 3);
    expectFlags(*cast("Eko"), 0, 1, 0);
    frames(3);
    EXPECT_EQ(theater()->requests.size(), 1u);

    PawnProbe active(player(), "Active");
    theater()->Finish();
    ASSERT_TRUE(runUntil([&] { return !action()->IsDemoPlaying(); }, 10));
    EXPECT_EQ(game().GetFlag("PlayingDemo"), 0);
    EXPECT_EQ(game().cutscenePending, 0);
    EXPECT_EQ(ShaderPatcher::qk7Set().ditherFlag(), 1);
    EXPECT_EQ(counts["EndDemo"], 1);
    EXPECT_EQ(counts["ToActionResolution"], 1);
    EXPECT_EQ(active.count, 1) << "the stage's pawns act again";
    ASSERT_TRUE(runUntil([&] { return action()->IsDemoPlaying(); }, 10)) << "the exchange cutscene is next";
    ASSERT_EQ(theater()->requests.size(), 1u);
    const CDemoRequest& exchange = theater()->requests.front();
    EXPECT_STREQ(exchange.name.c_str(), "EXC_pl00_main");
    EXPECT_EQ(exchange.scriptFlag, 0);
    EXPECT_EQ(exchange.fadeFlag, 0);
    EXPECT_NEAR(exchange.transform.m[0][0], std::cos(yaw), 1e-6f);
    EXPECT_FLOAT_EQ(exchange.transform.m[2][3], at.z);
}

TEST_F(DemoRequestTest, TheEndOfACutsceneFadesBackFromBlackWhenAskedAndDropsItsIllustrations) {
    TGameScene* scene = start(1);
    ASSERT_NE(scene, nullptr);
    // Sent as the cutscene handlers send: through the hub's tree.
    IEvent& hub = *scene->SceneHub().GetParent();
    struct Case {
        const char* what;
        std::uint8_t fadeFlag;
        std::int32_t modeAfter;
    };
    for (const Case& c :
         {Case{"flow cutscene", 1, TDemoFade::kFadingIn}, Case{"exchange", 0, TDemoFade::kFadingOut}}) {
        SCOPED_TRACE(c.what);
        if (c.fadeFlag != 0) {
            game().RequestRealTimeDemo("demo_gate", 0, 1);
        } else {
            action()->StartPlayerDemo("EXC_pl00_main", player());
        }
        ASSERT_TRUE(runUntil([&] { return action()->IsDemoPlaying(); }, 10));
        ASSERT_EQ(theater()->requests.front().fadeFlag, c.fadeFlag);
        float frames15 = 15.0f;
        hub.Send(CHashWrap("DemoFadeOut"), &frames15);
        DemoIllustRequest illust{"ill_01", 0.0f};
        hub.Send(CHashWrap("DispDemoIllust"), &illust);
        EXPECT_EQ(theater()->illustTask->current.name, "ill_01");
        frames(20);
        EXPECT_EQ(theater()->fadeTask->value, 1.0f) << "black until the end";

        theater()->Finish();
        EXPECT_EQ(theater()->fadeTask->mode, c.modeAfter);
        EXPECT_EQ(theater()->fadeTask->value, 1.0f);
        if (c.fadeFlag != 0) {
            EXPECT_FLOAT_EQ(theater()->fadeTask->speed, -1.0f / 30.0f);
        }
        EXPECT_TRUE(theater()->illustTask->current.name.empty());
        EXPECT_TRUE(theater()->illustTask->previous.name.empty());
        ASSERT_TRUE(runUntil([&] { return !action()->IsDemoPlaying(); }, 10));
        hub.Send(CHashWrap("DemoFadeReset"), &frames15);
    }
}

TEST_F(DemoRequestTest, APawnWithoutACastNameStillGetsItsCutsceneWithoutTheCast) {
    ASSERT_NE(start(1), nullptr);
    TPawn* stranger = action()->SpawnPawn();
    CDemoCastEntry entry;
    entry.pawn = stranger;
    EXPECT_THROW(action()->AddDemoCast(entry), std::out_of_range);
    action()->StartPlayerDemo("EXC_stranger", stranger);
    ASSERT_TRUE(runUntil([&] { return action()->IsDemoPlaying(); }, 10));
    EXPECT_STREQ(theater()->requests.front().name.c_str(), "EXC_stranger");
    EXPECT_TRUE(theater()->casts.empty());
}

TEST_F(DemoRequestTest, OnlyACutsceneThatStopsTheFlowHoldsTheStage) {
    ASSERT_NE(start(1), nullptr);
    for (const std::uint32_t stopFlow : {0u, 1u}) {
        game().RequestRealTimeDemo(stopFlow != 0 ? "demo_stop" : "demo_keep", 0, stopFlow);
        ASSERT_TRUE(runUntil([&] { return action()->IsDemoPlaying(); }, 10)) << stopFlow;
        const std::int32_t before = game().GetVar("StageFrames");
        frames(10);
        if (stopFlow != 0) {
            EXPECT_EQ(game().GetVar("StageFrames"), before);
        } else {
            EXPECT_GE(game().GetVar("StageFrames"), before + 9) << "the flow runs on during the cutscene";
        }
        theater()->Finish();
        ASSERT_TRUE(runUntil([&] { return !action()->IsDemoPlaying(); }, 10));
        frames(3);
        const std::int32_t after = game().GetVar("StageFrames");
        frames(3);
        EXPECT_GT(game().GetVar("StageFrames"), after) << "the flow runs after the cutscene";
    }
}

TEST_F(DemoRequestTest, AFadeFromBlackReplacesTheBlackScreenAtOnceAndEndsByItself) {
    ASSERT_NE(start(1), nullptr);
    const int registered = appEvents("RegisterActionFade");
    const int unregistered = appEvents("UnregisterActionFade");
    float frames30 = 30.0f;
    game().bootHub->Send(CHashWrap("ActionFadeOut"), &frames30);
    TFade* black = action()->GetFade();
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(appEvents("RegisterActionFade"), registered + 1);
    frames(90);
    EXPECT_EQ(action()->GetFade(), black) << "black until the next fade";
    EXPECT_FLOAT_EQ(black->currentColor[3], 1.0f);

    game().bootHub->Send(CHashWrap("ActionFadeIn"), &frames30);
    EXPECT_EQ(black->state(), Xellib::Task::Finished) << "ended at once";
    TFade* fromBlack = action()->GetFade();
    ASSERT_NE(fromBlack, nullptr);
    ASSERT_NE(fromBlack, black);
    EXPECT_FLOAT_EQ(fromBlack->startColor[3], 1.0f);
    EXPECT_FLOAT_EQ(fromBlack->endColor[3], 0.0f);
    ASSERT_TRUE(runUntil([&] { return action()->GetFade() == nullptr; }, 90)) << "it ends by itself";
    frame();
    EXPECT_EQ(appEvents("RegisterActionFade"), registered + 2);
    EXPECT_EQ(appEvents("UnregisterActionFade"), unregistered + 2) << "each fade unregisters as it goes";
}

} // namespace
