/*
 * Runs a booted stage through cutscene requests from both sides, the flow's by name and the
 * player's cool finishes and exchanges, and follows each to its end. SetUp puts the information
 * records, packages and pawn scripts into the tree first, because the stage reads them once
 * start() plays it. A test then makes a request, lets playing() run frames until the cutscene is
 * on, inspects the theater's queue, the office's cast settings and actors, and lets ended() run it
 * out. Hub events are tallied in a shared map, so tests that repeat a case clear it in between.
 */
#include "tests/Game/Stage/StageFixture.h"

#include "Common/Fade.h"
#include "Common/ShaderPatcher.h"
#include "Game/Character/CoolFinishScript.h"
#include "Game/Demo/ActorOffice.h"
#include "Game/Demo/AppEventerDemo.h"
#include "Game/Demo/DemoCore.h"
#include "Game/Demo/DemoScreen.h"
#include "Game/Demo/LoadRegistDemoData.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Pawn/PawnSelecter.h"
#include "Game/Player/PlayerController.h"
#include "Game/Scene/SceneEventHub.h"
#include "Game/Stage/DemoRequest.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/DemoInfoWriter.h"
#include "SampleGame/Writers/DemoPackageWriter.h"
#include "SampleGame/Writers/PlacementWriter.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/CommonUiCtrl.h"

#include <cmath>
#include <memory>

namespace {

using StageTest::StageFixture;
using TestSupport::PlacementEntryWriter;

// Counts a pawn's named events and keeps the byte the last one carried.
class PawnProbe {
public:
    // The handler keeps the probe's address, so a probe must stay where it was made while its pawn
    // can still send the event. Tests that need several hold them through unique_ptr, which lets
    // the vector grow without moving any.
    PawnProbe(TPawn* pawn, const char* event) {
        pawn->Bind(event, [this](void* data) {
            ++count;
            byte = data != nullptr ? *static_cast<const std::uint8_t*>(data) : 0xFF;
            return false;
        });
    }
    int count = 0;
    // Means something only once count is above 0. A null payload is stored as 0xFF, which keeps it
    // apart from the 1 that the cool finish events are expected to carry.
    std::uint8_t byte = 0;
};

// One bare element under the root is all these tests need of a pawn script: it only has to be
// found by its name for a cast to get an actor.
std::vector<std::uint8_t> emptyPawn() {
    TestSupport::BinaryXmlWriter document;
    document.element(document.root(), 0);
    return document.build();
}

// A cutscene of the stage: its information record, and its package file under "pkg_" + its name
// holding a cutscene of that many frames with those casts.
struct Cutscene {
    // Ties the three parts together: the record is listed under it, the package is stored under
    // it, and the file is "pkg_" plus it, which must match the name that info() writes into the
    // record.
    std::string name;
    float frames;
    TestSupport::DemoInfoWriter info;
    // The rows of the package. Which script each cast uses is not here but in the record, so
    // "Venn" in "demo_gate" is a row of its own that the record maps to the script "Eko".
    std::vector<std::string> casts;
};

// Mode 1 serves the flow and exchange cutscenes. Mode 4 is used where a test needs a pawn to
// defeat, since enemy() waits for the practice spawner.
class DemoRequestTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        tree.fighters = false;
        const Cutscene cutscenes[] = {
            // Its two casts share one script.
            {"demo_gate", 40.0f, info("demo_gate").cast("Eko", "Eko").cast("Venn", "Eko"), {"Eko", "Venn"}},
            {"demo_keep", 40.0f, info("demo_keep"), {}},
            {"demo_stop", 40.0f, info("demo_stop"), {}},
            {"demo_noskip", 40.0f, info("demo_noskip").noSkip(1).fadeOnSkip(1), {}},
            {"EXC_pl00_main", 30.0f, info("EXC_pl00_main").cast("Eko", "Eko"), {"Eko"}},
            {"EXC_pl00_sub", 30.0f, info("EXC_pl00_sub").cast("Eko", "Eko"), {"Eko"}},
            {"EXC_stranger", 10.0f, info("EXC_stranger"), {}},
            // The defeated enemy's cast comes first, with its own catalogue.
            {"CF_eko_zmb",
             30.0f,
             info("CF_eko_zmb").cast("Enemy", "Enemy").cast("Eko", "Eko"),
             {"Enemy", "Eko"}},
            // No script "Ghost": its cast gets no actor.
            {"demo_ghost",
             20.0f,
             info("demo_ghost").cast("Ghost", "Ghost").cast("Eko", "Eko"),
             {"Ghost", "Eko"}},
        };
        // For "demo_gate" this gives a 40-frame package with the rows "Eko" and "Venn", packed
        // into the file "pkg_demo_gate", and a record under "demo_gate" that points to that file.
        for (const Cutscene& cutscene : cutscenes) {
            TestSupport::DemoPackageWriter package;
            package.length(cutscene.frames);
            for (const std::string& cast : cutscene.casts) {
                TestSupport::DemoCastRow row;
                row.castName = cast;
                package.cast(row);
            }
            TestSupport::DataPackWriter file;
            file.add(cutscene.name, "qdemopkg", package.build());
            addFile("pkg_" + cutscene.name, file.build());
            tree.boot.demoInfos.emplace_back(cutscene.name, cutscene.info.build());
        }
        // A package the file list lacks, and one without a cutscene package.
        tree.boot.demoInfos.emplace_back("demo_lost", TestSupport::DemoInfoWriter("pkg_lost").build());
        // The file itself is listed and can be loaded, but its single entry is of type "bin", so
        // loading it registers no cutscene. "demo_lost" fails one step earlier, as no file
        // "pkg_lost" is ever added.
        TestSupport::DataPackWriter noPackage;
        noPackage.add("readme", "bin", std::vector<std::uint8_t>(8, 1));
        addFile("pkg_demo_empty", noPackage.build());
        tree.boot.demoInfos.emplace_back("demo_empty", info("demo_empty").build());
        // Only these two names get a script. Every cast above uses one of them except "Ghost",
        // which is what leaves that cast without an actor.
        for (const char* script : {"Eko", "Enemy"}) {
            tree.moreDocuments.push_back({script, "Pawn", emptyPawn()});
        }
    }

    // Plays the stage with the engine running every frame and records the cutscene events of the
    // application hub.
    TGameScene* start(std::int32_t mode) {
        // Callers must check the result: on null nothing is bound, and the accessors below, which
        // go through action(), have no stage to work on.
        TGameScene* scene = play(mode);
        if (scene == nullptr) {
            return nullptr;
        }
        runEngine = true;
        // Bound only after the stage is up, so the counts hold nothing from the boot. The recorder
        // and the map belong to the fixture and therefore outlive the local variables of each
        // test.
        game().eventObject->AddChild(&recorder);
        for (const char* name :
             {"StartDemo", "EndDemo", "ToDemoResolution", "ToActionResolution", "PlayDemo", "GameFadeIn"}) {
            recorder.Bind(name, [this, text = std::string(name)](void*) {
                ++counts[text];
                return false;
            });
        }
        return scene;
    }
    static TestSupport::DemoInfoWriter info(const std::string& name) {
        return TestSupport::DemoInfoWriter("pkg_" + name);
    }
    void addFile(const std::string& name, std::vector<std::uint8_t> bytes) {
        tree.moreFiles.push_back({name, "Demo/" + name + ".cat", std::move(bytes)});
    }
    // Like the other accessors here, this goes through action() without a check, so it may be used
    // only after start() has returned a stage.
    TDemoTheater* theater() { return action()->GetTheater(); }
    TActorOffice* office() { return theater()->actorOffice; }
    TPlayerController* controller() { return action()->GetPlayerController(); }
    TPawn* player() { return controller()->GetPlayerPawn(); }
    // A practice enemy once the spawner made one.
    TPawn* enemy() {
        // The spawner works over several frames, so the pawn is not there right after start().
        // Null comes back both when nothing spawns within the limit and when the search below
        // finds no match.
        if (!runUntil([&] { return action()->PracticeSpawned() > 0; }, 200)) {
            return nullptr;
        }
        // The manager's children may be of other task types, hence the cast. Finished pawns are
        // passed over because they can still be linked until they are removed, and a test must not
        // probe one that is on its way out.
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
        // Only the finish's name is filled in, the rest of the step keeps its defaults. The hash
        // has to match the name of the cutscene record in SetUp.
        step.scriptedFinish = CStringHash("CF_eko_zmb");
        return controller()->coolFinishCutscene(step, attacker, defeated);
    }
    // Returns a pointer into the office's map, or null for a cast without a setting. The settings
    // are emptied when a cool finish ends, so read the result before calling ended().
    const CDemoPawnSetting* cast(const char* name) {
        const auto found = office()->castSettings.find(CHashWrap(name));
        return found != office()->castSettings.end() ? &found->second : nullptr;
    }
    // Looks up by cast name, not by script: in "demo_gate" the casts "Eko" and "Venn" share a
    // script yet give two different pawns. Null means that the cast got no actor.
    TPawn* actor(const char* cast) {
        const auto& pawns = office()->actorRoot->actorPawns;
        const auto found = pawns.find(cast);
        return found != pawns.end() ? found->second : nullptr;
    }
    bool playing() {
        return runUntil([&] { return action()->IsDemoPlaying(); }, 300);
    }
    // Also true at once when no cutscene has started, so it proves an end only after playing() has
    // succeeded.
    bool ended() {
        return runUntil([&] { return !action()->IsDemoPlaying(); }, 300);
    }
    // A database that does not exist gives the same empty list as one with nothing registered. The
    // order is the database's own, which the test of the last two packages relies on.
    static std::vector<std::string> registered() {
        std::vector<std::string> names;
        if (const XelEngine::DemoDataBase* demos = XelEngine::DemoDataBase::peek()) {
            for (const XelEngine::DemoData& demo : demos->demos()) {
                names.push_back(demo.name);
            }
        }
        return names;
    }

    CEvent recorder;
    // Reading an event that was never sent yields 0, because the map's index operator adds the
    // missing entry. The counts run on until a test clears them.
    std::map<std::string, int> counts;
    CoolFinishStep step;
};

// The flags say what happens to the stage's own pawn: whether it is killed at the end, whether it
// is matched to its actor, and whether it is moved to the actor's place. A cool finish gives the
// defeated pawn 1, 1, 1 and the attacker 0, 1, 1.
void expectFlags(const CDemoPawnSetting& cast, std::uint8_t kill, std::uint8_t sync, std::uint8_t move) {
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
    std::vector<std::unique_ptr<PawnProbe>> deaths;
    for (const char* event : {"DropOrb", "Dead", "Disappear"}) {
        deaths.push_back(std::make_unique<PawnProbe>(defeated, event));
    }
    // Taken before the request, because the cutscene must be placed where the attacker stood when
    // the finish was handed over.
    const Xellib::Vector4 at = attacker->GetTrans();

    ASSERT_TRUE(coolFinish(attacker, defeated));
    // Already sent when the call returns, while the cutscene itself starts only some frames later,
    // after the fade to black.
    EXPECT_EQ(counts["StartDemo"], 1);
    EXPECT_EQ(startAttack.count, 1);
    EXPECT_EQ(startAttack.byte, 1);
    ASSERT_TRUE(playing()) << "after the fade to black";

    ASSERT_EQ(theater()->playQueue.size(), 1u);
    const RealTimeDemoRequest& request = theater()->playQueue.front();
    EXPECT_STREQ(request.name.c_str(), "CF_eko_zmb");
    EXPECT_EQ(request.state, 2);
    EXPECT_EQ(request.startEvent, 3);
    EXPECT_EQ(request.endEvent, 4);
    EXPECT_EQ(request.fadeFlag, 0);
    EXPECT_EQ(request.scriptFlag, 0);
    EXPECT_EQ(request.stopFlow, 1);
    // The position sits in the fourth column and the yaw in the upper left part, with cos(yaw) at
    // [0][0] and sin(yaw) at [0][2]. A yaw of 0 therefore gives 1 and 0.
    EXPECT_FLOAT_EQ(request.transform.m[0][0], 1.0f) << "yaw 0";
    EXPECT_FLOAT_EQ(request.transform.m[0][2], 0.0f);
    EXPECT_FLOAT_EQ(request.transform.m[0][3], at.x);
    EXPECT_FLOAT_EQ(request.transform.m[1][3], at.y);
    EXPECT_FLOAT_EQ(request.transform.m[2][3], at.z);

    const CDemoPawnSetting* victim = cast("Enemy");
    ASSERT_NE(victim, nullptr);
    EXPECT_EQ(victim->pawn, defeated);
    EXPECT_EQ(victim->script, defeated->GetScript());
    EXPECT_EQ(victim->extra, action()->Setting().enemyCatalog);
    EXPECT_EQ(victim->role, 1);
    expectFlags(*victim, 1, 1, 1);
    const CDemoPawnSetting* finisher = cast("Eko");
    ASSERT_NE(finisher, nullptr);
    EXPECT_EQ(finisher->pawn, attacker);
    EXPECT_EQ(finisher->extra, nullptr);
    EXPECT_EQ(finisher->role, 0);
    expectFlags(*finisher, 0, 1, 1);

    // Each cast's script comes from its own setting's catalogue, else the stage's: the heroine after
    // the enemy does not take the enemy's.
    ASSERT_EQ(office()->actors.size(), 2u);
    EXPECT_EQ(office()->actors[0]->scriptName, "Enemy");
    EXPECT_EQ(office()->actors[0]->script->GetCacheResource(), action()->Setting().enemyCatalog);
    EXPECT_EQ(office()->actors[1]->scriptName, "Eko");
    EXPECT_EQ(office()->actors[1]->script->GetCacheResource(), action()->Setting().gameCatalog);
    // Role 1: the enemy's actor stands under the pawn manager and dies with the replacement's end.
    TPawn* enemyActor = actor("Enemy");
    // Being under the pawn manager and not under the office's actor root is what lets this actor
    // outlive the cutscene's own pawns, so its death has to be sent to it separately, which the
    // probe below counts.
    ASSERT_NE(enemyActor, nullptr);
    EXPECT_EQ(enemyActor->parent(), action()->GetPawnManager());
    EXPECT_TRUE(enemyActor->HasTag(CHashWrap("Action"))) << "turned from \"ActionWithDemo\" at the start";
    EXPECT_FALSE(enemyActor->HasTag(CHashWrap("ActionWithDemo")));
    PawnProbe actorDeath(enemyActor, "Dead");

    // Set by hand in the middle of the cutscene, so that the 0 read after the end shows that the
    // end cleared it and not that it was never set.
    game().SetFlag("EnableComboTiming", 1);
    ASSERT_TRUE(ended()) << "the cutscene ends by itself";
    EXPECT_EQ(endAttack.count, 1);
    EXPECT_EQ(endAttack.byte, 1);
    EXPECT_EQ(endDemo.count, 1);
    EXPECT_EQ(game().GetFlag("EnableComboTiming"), 0);
    EXPECT_EQ(actorDeath.count, 1);
    for (const auto& probe : deaths) {
        EXPECT_EQ(probe->count, 1) << "the defeated pawn is killed at the end";
    }
    EXPECT_TRUE(office()->castSettings.empty());
}

TEST_F(DemoRequestTest, TheNearestCoolFinishAreaPlacesTheCutsceneOrOnlyKillsTheDefeatedPawn) {
    // The heroine stands at the origin; the nearer area decides. Play code, role code, yaw.
    struct Case {
        std::int16_t play;
        std::int16_t role;
        float yaw;
    };
    // Play code 0 only kills the pawn. Play code 1 plays the cutscene at the area, where role code
    // 2 is taken over as role 2 and role code 5 falls back to role 0.
    for (const Case c : {Case{0, 1, 0.0f}, Case{1, 2, 1.0f}, Case{1, 5, 0.0f}}) {
        SCOPED_TRACE(c.play * 10 + c.role);
        // The areas lie 5 and 8 units from the heroine, and the farther one always has the
        // opposite play code. If the wrong area were chosen, a case would kill where it should
        // play, or the other way round.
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
        // The three death events must have arrived by the time the call returns, with no frame run
        // in between. The 20 frames afterwards show that no cutscene follows late.
        if (c.play != 1) {
            for (const auto& probe : deaths) {
                EXPECT_EQ(probe->count, 1);
            }
            EXPECT_EQ(startAttack.count, 0);
            EXPECT_EQ(counts["StartDemo"], 0);
            frames(20);
            EXPECT_TRUE(theater()->playQueue.empty());
        } else {
            // Index 1 is "Dead" in the event list above. With a cutscene to play, the pawn must
            // still be alive at this point, as its death belongs to the end.
            EXPECT_EQ(deaths[1]->count, 0);
            ASSERT_TRUE(playing());
            const RealTimeDemoRequest& request = theater()->playQueue.front();
            EXPECT_FLOAT_EQ(request.transform.m[0][3], 5.0f) << "at the area, not the attacker";
            // For the case with yaw 1 this expects about 0.540 at [0][0] and 0.841 at [0][2], so
            // the area's rotation is used and not the attacker's.
            EXPECT_NEAR(request.transform.m[0][0], std::cos(c.yaw), 1e-6f);
            EXPECT_NEAR(request.transform.m[0][2], std::sin(c.yaw), 1e-6f);
            ASSERT_NE(cast("Enemy"), nullptr);
            EXPECT_EQ(cast("Enemy")->role, c.role == 2 ? 2 : 0);
            TPawn* enemyActor = actor("Enemy");
            ASSERT_NE(enemyActor, nullptr);
            // Role 2 stands in the stage and outlives the cutscene; role 0 goes with its root.
            EXPECT_EQ(enemyActor->parent() == action()->GetPawnManager(), c.role == 2);
            PawnProbe actorDeath(enemyActor, "Dead");
            PawnProbe deactive(enemyActor, "Deactive");
            ASSERT_TRUE(ended());
            EXPECT_EQ(actorDeath.count, 0);
            EXPECT_EQ(deactive.count, c.role == 2 ? 0 : 1) << "a plain actor is deactivated at the end";
            frame();
            if (c.role == 2) {
                EXPECT_NE(enemyActor->state(), Xellib::Task::Finished) << "it stays in the stage";
            }
        }
        // Makes the fixture fit for another start() in the same test. That call binds the recorder
        // again, so handlers left in place would count each event twice, and the old stage has to
        // go before a new one is played.
        recorder.RemoveAllHandlers();
        counts.clear();
        root.destroyChildren();
        appSent.clear();
        bootSent.clear();
        runEngine = false;
    }
}

TEST_F(DemoRequestTest, AFlowCutsceneCastsThePlayersSwitchesTheStageAndDropsARequestWhileOneWaits) {
    ASSERT_NE(start(1), nullptr);
    game().SetVar("Trigger", 0);
    game().RequestRealTimeDemo("demo_gate", 0, 1);
    ASSERT_TRUE(playing());

    const RealTimeDemoRequest& request = theater()->playQueue.front();
    EXPECT_STREQ(request.name.c_str(), "demo_gate");
    EXPECT_EQ(request.startEvent, 3);
    EXPECT_EQ(request.endEvent, 4);
    EXPECT_EQ(request.scriptFlag, 1);
    EXPECT_EQ(request.fadeFlag, 1) << "\"DemoLoopFade\" is 0";
    EXPECT_EQ(request.stopFlow, 1);
    const CDemoPawnSetting* heroine = cast("Eko");
    ASSERT_NE(heroine, nullptr);
    EXPECT_EQ(heroine->pawn, player());
    EXPECT_EQ(heroine->names.count(CHashWrap("EquipEkoSubWeapon")), 1u);
    expectFlags(*heroine, 0, 0, 1);
    // Two casts of one script share its record and each have an actor.
    EXPECT_EQ(office()->actors.size(), 1u);
    EXPECT_NE(actor("Eko"), nullptr);
    EXPECT_NE(actor("Venn"), nullptr);
    EXPECT_NE(actor("Eko"), actor("Venn"));

    EXPECT_EQ(game().GetFlag("PlayingDemo"), 1);
    EXPECT_EQ(ShaderPatcher::qk7Set().ditherFlag(), 0);
    EXPECT_EQ(counts["ToDemoResolution"], 1);
    // A start during a running cutscene is refused and must have no side effects: the count of 1
    // checked just before has to stay 1 afterwards.
    EXPECT_FALSE(action()->OnDemoStart()) << "a second start";
    EXPECT_EQ(counts["ToDemoResolution"], 1);

    // Two exchange cutscenes in one frame: the second is dropped; the first waits for the play task,
    // which idles while the flow's cutscene plays.
    const Xellib::Vector4 at = player()->GetTrans();
    const float yaw = player()->GetRotateY();
    controller()->playCutIn("EXC_pl00_main", player());
    controller()->playCutIn("EXC_pl00_sub", player());
    // One from the flow's request and one from each of the two exchanges. The event is sent even
    // for the request that is then dropped, so this count does not tell how many cutscenes will
    // play.
    EXPECT_EQ(counts["StartDemo"], 3);
    // The waiting exchange has already replaced the setting of "Eko": the flow's cutscene left 0,
    // 0, 1 there, the exchange writes 0, 1, 0. The flow's actors were made earlier and play on.
    expectFlags(*cast("Eko"), 0, 1, 0);
    frames(3);
    EXPECT_EQ(theater()->playQueue.size(), 1u);

    // Stops in the gap between the two cutscenes, which is why the end events below are counted
    // exactly once although another cutscene follows.
    ASSERT_TRUE(ended());
    EXPECT_EQ(game().GetFlag("PlayingDemo"), 0);
    EXPECT_EQ(game().cutscenePending, 0);
    EXPECT_EQ(ShaderPatcher::qk7Set().ditherFlag(), 1);
    EXPECT_EQ(counts["EndDemo"], 1);
    EXPECT_EQ(counts["ToActionResolution"], 1);
    ASSERT_TRUE(playing()) << "the exchange cutscene is next";
    ASSERT_EQ(theater()->playQueue.size(), 1u);
    const RealTimeDemoRequest& exchange = theater()->playQueue.front();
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
            game().RequestRealTimeDemo("demo_keep", 0, 1);
        } else {
            action()->StartPlayerDemo("EXC_pl00_main", player());
        }
        ASSERT_TRUE(playing());
        ASSERT_EQ(theater()->playQueue.front().fadeFlag, c.fadeFlag);
        float frames15 = 15.0f;
        hub.Send(CHashWrap("DemoFadeOut"), &frames15);
        DemoIllustRequest illust{"ill_01", 0.0f};
        hub.Send(CHashWrap("DispDemoIllust"), &illust);
        EXPECT_EQ(theater()->illustTask->current.name, "ill_01");
        // Two frames more than the fade's 15, so the screen is fully black before the value is
        // read and long before the 30 or 40 frames of the cutscene are over.
        frames(17);
        EXPECT_EQ(theater()->fadeTask->value, 1.0f) << "black until the end";

        ASSERT_TRUE(ended());
        // With the fade flag set, the end starts a fade back at -1/30 per frame, which takes the
        // value from 1 to 0 in 30 frames. Without it, the end leaves the fade alone, so the mode
        // stays at fading out and the value at 1.
        EXPECT_EQ(theater()->fadeTask->mode, c.modeAfter);
        if (c.fadeFlag != 0) {
            EXPECT_FLOAT_EQ(theater()->fadeTask->speed, -1.0f / 30.0f);
        } else {
            EXPECT_EQ(theater()->fadeTask->value, 1.0f);
        }
        EXPECT_TRUE(theater()->illustTask->current.name.empty());
        EXPECT_TRUE(theater()->illustTask->previous.name.empty());
        hub.Send(CHashWrap("DemoFadeReset"), &frames15);
    }
}

TEST_F(DemoRequestTest, APawnWithoutACastNameStillGetsItsCutsceneWithoutTheCast) {
    ASSERT_NE(start(1), nullptr);
    TPawn* stranger = action()->SpawnPawn();
    CDemoPawnSetting entry;
    entry.pawn = stranger;
    // The cast setting is refused with an exception for a pawn without a cast name. The next call
    // shows that the same pawn can still start a cutscene, so the failure must not get out of
    // StartPlayerDemo.
    EXPECT_THROW(action()->AddDemoCast(entry), std::out_of_range);
    action()->StartPlayerDemo("EXC_stranger", stranger);
    ASSERT_TRUE(playing());
    EXPECT_STREQ(theater()->playQueue.front().name.c_str(), "EXC_stranger");
    EXPECT_TRUE(office()->castSettings.empty());
}

TEST_F(DemoRequestTest, OnlyACutsceneThatStopsTheFlowHoldsTheStage) {
    ASSERT_NE(start(1), nullptr);
    for (const std::uint32_t stopFlow : {0u, 1u}) {
        game().RequestRealTimeDemo(stopFlow != 0 ? "demo_stop" : "demo_keep", 0, stopFlow);
        ASSERT_TRUE(playing()) << stopFlow;
        const std::int32_t before = game().GetVar("StageFrames");
        // Ten frames fit well inside the 40 of either cutscene, so the counter is compared while
        // it still plays. The free-running case allows one frame of slack, the stopped case none.
        frames(10);
        if (stopFlow != 0) {
            EXPECT_EQ(game().GetVar("StageFrames"), before);
        } else {
            EXPECT_GE(game().GetVar("StageFrames"), before + 9) << "the flow runs on during the cutscene";
        }
        ASSERT_TRUE(ended());
        // Gives the flow a few frames to get going again before the counter is read, so the
        // comparison that follows measures a running flow.
        frames(3);
        const std::int32_t after = game().GetVar("StageFrames");
        frames(3);
        EXPECT_GT(game().GetVar("StageFrames"), after) << "the flow runs after the cutscene";
    }
}

TEST_F(DemoRequestTest, AFadeFromBlackReplacesTheBlackScreenAtOnceAndEndsByItself) {
    ASSERT_NE(start(1), nullptr);
    // Taken as a starting value because the boot may have sent fades of its own. The checks below
    // only count what the two fades of this test add.
    const int registered = appEvents("RegisterActionFade");
    const int unregistered = appEvents("UnregisterActionFade");
    float frames30 = 30.0f;
    game().bootHub->Send(CHashWrap("ActionFadeOut"), &frames30);
    TFade* black = action()->GetFade();
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(appEvents("RegisterActionFade"), registered + 1);
    // Three times the length of the fade, to show that a fade to black does not end by itself as
    // the fade from black below does.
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

TEST_F(DemoRequestTest, ACutsceneStartsOnItsCoreWithTheHudInCutsceneModeAndItsRecordMayForbidTheSkip) {
    ASSERT_NE(start(1), nullptr);
    ASSERT_NE(CActUiCtrl::GetInstance(), nullptr);
    struct Case {
        const char* name;
        bool flow;
        std::uint8_t skippable;
        std::uint8_t fadeOnSkip;
    };
    // The no-skip word wins over the flow's permission; exchange cutscenes are never skippable.
    for (const Case& c : {Case{"demo_keep", true, 1, 0}, Case{"demo_noskip", true, 0, 1},
                          Case{"EXC_pl00_main", false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        counts.clear();
        if (c.flow) {
            game().RequestRealTimeDemo(c.name, 0, 1);
        } else {
            action()->StartPlayerDemo(c.name, player());
        }
        ASSERT_TRUE(playing()) << "the start code reached the play task";
        EXPECT_EQ(counts["PlayDemo"], 1);
        EXPECT_EQ(game().GetFlag("IsRealTimeDemo"), 1);
        EXPECT_EQ(theater()->isPlaying, 1);
        // Belongs to the cutscene that is playing and is gone after ended(), so everything that is
        // checked on it has to be read before that.
        const TDemoCore* core = theater()->currentCore;
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(core->demoName, c.name);
        EXPECT_EQ(core->skippable, c.skippable);
        EXPECT_EQ(core->fadeOnSkip, c.fadeOnSkip);
        EXPECT_EQ(core->endCode, TDemoTheater::kDemoEnded);

        ASSERT_TRUE(ended()) << "the end code reached the play task";
        EXPECT_EQ(game().GetFlag("IsRealTimeDemo"), 0);
        EXPECT_EQ(theater()->isPlaying, 0);
        EXPECT_EQ(theater()->currentCore, nullptr);
        EXPECT_TRUE(theater()->playQueue.empty());
        EXPECT_TRUE(theater()->preparedDemos.empty());
    }
}

TEST_F(DemoRequestTest, ACutsceneWithoutSubtitlesLeavesTheOverlayOffOnceItEnds) {
    ASSERT_NE(start(1), nullptr);
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    ASSERT_NE(common, nullptr);
    CDemoOverlay& overlay = common->demoOverlay;
    game().RequestRealTimeDemo("demo_keep", 0, 1);
    ASSERT_TRUE(playing());
    EXPECT_EQ(overlay.mode, 0) << "opened for the cutscene";
    EXPECT_EQ(overlay.isOpen, 1);
    ASSERT_TRUE(ended());
    frames(2);
    EXPECT_EQ(overlay.isOpen, 0);
    EXPECT_EQ(overlay.mode, -1) << "nothing was shown, nothing to fade";
    // Holds both when there is no hint element and when there is one that is not drawn.
    EXPECT_FALSE(overlay.GetHintElement() != nullptr && overlay.GetHintElement()->isRendered());
}

TEST_F(DemoRequestTest, TheTheaterLoadsAPackageOnlyWhenNotRegisteredAndKeepsTheLastTwo) {
    ASSERT_NE(start(1), nullptr);
    int loaders = 0;
    const TLoadRegistDemoData* last = nullptr;
    // Plays the cutscene to its end, counting the loaders and checking the request's wait.
    const auto playThrough = [&](const char* name) {
        // An ASSERT inside this lambda leaves only the lambda, not the test. The trace names the
        // cutscene in the failure message.
        SCOPED_TRACE(name);
        game().RequestRealTimeDemo(name, 0, 1);
        const auto watch = [&] {
            const auto* loader = StageTest::findChild<TLoadRegistDemoData>(theater());
            if (loader != nullptr && loader != last) {
                ++loaders;
            }
            // A loader lives for several frames, so it is counted only when it differs from the
            // one seen before. Going back to null in between makes a later loader count again even
            // if it is created at the same address.
            last = loader;
            if (!theater()->playQueue.empty()) {
                EXPECT_LE(theater()->loadQueue.size(), 1u);
                EXPECT_STREQ(theater()->playQueue.front().name.c_str(), name) << "first until it has played";
            }
        };
        // The comma runs the watch first and then yields the condition, so it looks at the theater
        // every time the condition is tested and a loader that lives only briefly is not missed.
        ASSERT_TRUE(runUntil([&] { return watch(), action()->IsDemoPlaying(); }, 300));
        ASSERT_TRUE(runUntil([&] { return watch(), !action()->IsDemoPlaying(); }, 300));
    };
    playThrough("demo_keep");
    EXPECT_EQ(loaders, 1);
    playThrough("demo_keep");
    EXPECT_EQ(loaders, 1) << "registered: no loader";
    playThrough("demo_stop");
    playThrough("demo_gate");
    // The second "demo_keep" needed no loader, then "demo_stop" and "demo_gate" each took one,
    // which makes 3. As only two stay registered, "demo_keep" is the one dropped, and the other
    // two remain with the older one first.
    EXPECT_EQ(loaders, 3);
    EXPECT_EQ(std::vector<std::string>(theater()->registeredDemos.begin(), theater()->registeredDemos.end()),
              (std::vector<std::string>{"demo_stop", "demo_gate"}));
    EXPECT_EQ(registered(), (std::vector<std::string>{"demo_stop", "demo_gate"}));
}

TEST_F(DemoRequestTest, ACutsceneWithoutRecordOrPackageEndsItsRequestAndTheStageGoesOn) {
    ASSERT_NE(start(1), nullptr);
    struct Case {
        const char* name;
        bool started; // by the normal path, on a package that registered nothing
    };
    for (const Case& c : {Case{"demo_unknown", false}, Case{"demo_lost", true}, Case{"demo_empty", true}}) {
        SCOPED_TRACE(c.name);
        counts.clear();
        // The flow stops until the request's end code arrives.
        game().RequestRealTimeDemo(c.name, 0, 1);
        frames(2);
        ASSERT_TRUE(runUntil(
            [&] {
                return game().GetRequestedDemos().empty() && theater()->playQueue.empty() &&
                       !action()->IsDemoPlaying();
            },
            300));
        // "demo_unknown" has no record and is given up before a start, so the resolution never
        // changes. The other two have a record and go through the usual start, although there is
        // nothing to play.
        EXPECT_EQ(counts["ToDemoResolution"], c.started ? 1 : 0);
        EXPECT_EQ(counts["EndDemo"], 1) << "the block its request set ends";
        EXPECT_TRUE(theater()->loadQueue.empty());
        EXPECT_TRUE(registered().empty());
        const std::int32_t before = game().GetVar("StageFrames");
        frames(3);
        EXPECT_GT(game().GetVar("StageFrames"), before) << "the flow runs again";
    }
}

TEST_F(DemoRequestTest, ACastWithoutAnActorIsLeftOutOfThePlay) {
    ASSERT_NE(start(1), nullptr);
    game().RequestRealTimeDemo("demo_ghost", 0, 1);
    ASSERT_TRUE(playing());
    const TDemoCore* core = theater()->currentCore;
    ASSERT_NE(core, nullptr);
    // The package lists "Ghost" before "Eko", so a cast without an actor has to be skipped without
    // ending the list. The cutscene still starts and runs to its end.
    ASSERT_EQ(core->playParam.namedObjects.size(), 1u);
    EXPECT_EQ(core->playParam.namedObjects[0].first, "Eko");
    EXPECT_EQ(core->playParam.actorObjects, (std::vector<Xellib::Task*>{actor("Eko")}));
    EXPECT_EQ(actor("Ghost"), nullptr);
    ASSERT_TRUE(ended());
}

TEST_F(DemoRequestTest, AnActorIsHeldAndHiddenUntilItsCutsceneAndTheStagePawnTakesItsPlaceAtTheEnd) {
    ASSERT_NE(start(4), nullptr);
    TPawn* heroine = player();
    TPawn* defeated = enemy();
    ASSERT_NE(defeated, nullptr);
    // The heroine's setting asks her to match her actor: the actor is handed over there, before its own
    // events, and answers for its joint "ido" as its model would.
    std::vector<std::string> actorEvents;
    std::vector<std::string> heroineEvents;
    Xellib::Matrix44 ido = Xellib::Matrix44::identity();
    // Two different values in otherwise unchanged axes, so that the position the heroine receives
    // at the end can only have come from this joint.
    ido.m[0][3] = 3.0f;
    ido.m[2][3] = 4.0f;
    TPawn* heroineActor = nullptr;
    // This is the first moment at which the actor can be reached, and its own events follow it.
    // Binding here is what lets the list below begin with "DisableGravity". The handlers write to
    // variables of this test, which outlive the cutscene.
    heroine->Bind("SyncAppearance", [&](void* data) {
        heroineActor = static_cast<TPawn*>(data);
        for (const char* name :
             {"DisableGravity", "DisableTouch", "DisableAutoAction", "SetCharacterRender", "StartFaceMotion",
              "GetJointMatrix", "EnableNearCameraAlpha", "Deactive", "Dead"}) {
            heroineActor->Bind(name, [&, name](void* argument) {
                std::string text = name;
                if (text == "SetCharacterRender") {
                    text += " " + std::to_string(*static_cast<const std::int32_t*>(argument));
                } else if (text == "GetJointMatrix") {
                    auto* request = static_cast<JointMatrixRequest*>(argument);
                    // Answers for this one joint only and leaves any other request as it came. The
                    // event's argument is both question and answer, so the matrix is written back
                    // into it.
                    if (request->joint == CHashWrap("ido")) {
                        request->matrix = ido;
                    }
                }
                actorEvents.push_back(text);
                return false;
            });
        }
        return false;
    });
    for (const char* name : {"SetMatrix", "Active", "Dead"}) {
        heroine->Bind(name, [&, name](void* argument) {
            std::string text = name;
            if (text == "SetMatrix") {
                const auto* matrix = static_cast<const Xellib::Matrix44*>(
                    static_cast<const PawnTransformBlock*>(argument)->value);
                text += " " + std::to_string(matrix->m[0][3]) + " " + std::to_string(matrix->m[2][3]);
            }
            heroineEvents.push_back(text);
            return false;
        });
    }

    ASSERT_TRUE(coolFinish(heroine, defeated));
    ASSERT_TRUE(playing());
    ASSERT_NE(heroineActor, nullptr);
    EXPECT_EQ(actor("Eko"), heroineActor);
    EXPECT_EQ(heroineActor->parent(), office()->actorRoot) << "role 0: a plain cutscene pawn";
    EXPECT_EQ(actorEvents, (std::vector<std::string>{"DisableGravity", "DisableTouch", "DisableAutoAction",
                                                     "SetCharacterRender 0", "StartFaceMotion"}));
    EXPECT_EQ(theater()->currentCore->playParam.actorObjects.size(), 2u);
    // Emptied in the middle of the cutscene so that the later comparison sees only the events of
    // its end.
    actorEvents.clear();
    TActorRoot* root = office()->actorRoot;

    ASSERT_TRUE(ended());
    // ("EndCoolFinishDemo" then wakes the roster again.)
    ASSERT_GE(heroineEvents.size(), 2u);
    // Only the first two events are compared: the heroine is moved to 3 and 4, the joint's x and
    // z, and then made active. The move must come first, or she would show for a moment at her old
    // place.
    heroineEvents.resize(2);
    EXPECT_EQ(heroineEvents, (std::vector<std::string>{"SetMatrix 3.000000 4.000000", "Active"}));
    // Its stage pawn's end first, then its own.
    EXPECT_EQ(actorEvents, (std::vector<std::string>{"GetJointMatrix", "EnableNearCameraAlpha", "Deactive"}));
    EXPECT_NE(office()->actorRoot, root);
    EXPECT_TRUE(office()->actorRoot->actorPawns.empty());
    EXPECT_TRUE(office()->actors.empty());
    // The office has its new, empty root at once, while the old one is still linked until the
    // frames run. Only then does the search find the new root first.
    frames(2);
    EXPECT_EQ(StageTest::findChild<TActorRoot>(office()), office()->actorRoot) << "the old root went";
}

TEST_F(DemoRequestTest, TheStageLeavesNoCutsceneRegisteredEvenWhenItEndsDuringOne) {
    TGameScene* scene = start(1);
    ASSERT_NE(scene, nullptr);
    game().RequestRealTimeDemo("demo_keep", 0, 1);
    ASSERT_TRUE(playing());
    EXPECT_EQ(registered(), (std::vector<std::string>{"demo_keep"}));
    // Ends the scene from outside while its cutscene plays, so the normal end never runs. The list
    // was checked to hold "demo_keep" just before, so an empty list after the frame shows that the
    // stage's own end took it out.
    scene->setState(Xellib::Task::Finished);
    frame();
    EXPECT_EQ(stageScene(), nullptr);
    EXPECT_TRUE(registered().empty());
}

} // namespace
