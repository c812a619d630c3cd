/*
 * Tests which pawn a selection run settles on, from the group filter and the view test up to
 * lock-on and finishing moves. The fixtures build on one another: the first puts the own pawn
 * beside a scene hub, the next adds a camera and a field block, the last a document of finishing
 * moves. What a candidate reports lives in the answers map, so a test edits that map and runs the
 * iterator again to see the choice change. Selecters keep state between runs, so the order of
 * steps inside a test matters.
 */
#include "Game/Pawn/PawnSelecter.h"

#include "Game/Character/ActionOrder.h"
#include "Game/Character/BindPawnSetting.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "SampleGame/Writers/CoolFinishWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/Game/Character/OrderReaders.h"
#include "tests/Game/Pawn/SelecterStage.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Xellib::Vector4;

constexpr float kDegree = 3.14159265f / 180.0f;

// Pawns that answer "GetFocusPointResult" as their focus points would, on one scene hub; the own pawn
// stands at the origin facing +z, attacks group 1 and belongs to group 2.
class PawnSelecterTest : public CollisionTest::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        // Left off the hub, so a run never visits the own pawn as a candidate. It is also the
        // first entry of pawns, which the test that erases the others relies on.
        ownPawn = addPawn("pl0000", Vector4{0, 0, 0, 1}, false);
        own.valid = 1;
        own.attackGroupeMask = 1;
        own.groupeMask = 2;
        own.forward = Vector4{0, 0, 1, 0};
        // Replaces the whole block that addPawn stored, so the fields not set above hold the
        // defaults of FocusPointResult, not the serial and component given there.
        answers[ownPawn] = own;
    }
    void TearDown() override {
        // The manager comes from the base fixture, so the stage is cleared and the pawns are
        // destroyed before the base tears down.
        SelecterStage::clear(*manager);
        pawns.clear();
        CollisionFixture::TearDown();
    }

    // A pawn answering with a valid block at the position, in group 1 unless said otherwise; visited by
    // runs when registered.
    TPawn* addPawn(const char* name, const Vector4& at, bool registered = true) {
        // Holding each pawn by pointer keeps the raw pointers valid while the vector grows; tests
        // hold them and answers uses them as keys.
        pawns.push_back(std::make_unique<TPawn>(nullptr));
        TPawn* pawn = pawns.back().get();
        pawn->SetBuilt(name, nullptr);
        FocusPointResult answer;
        answer.valid = 1;
        answer.groupeMask = 1;
        answer.position = at;
        // The own pawn is number 1, so the first candidate gets serial 2. Numbers are used again
        // after pawns are erased.
        answer.serial = static_cast<std::uint32_t>(pawns.size());
        // Just a non-null value made from the count. No component exists at that address, so it
        // must not be dereferenced.
        answer.component = reinterpret_cast<XelEngine::Component::ComponentBase*>(pawns.size());
        answers[pawn] = answer;
        // The block is looked up when the question is asked, not when the handler is bound, so a
        // later change to answers[pawn] shows in the next run.
        pawn->Bind("GetFocusPointResult", [this, pawn](void* data) {
            *static_cast<FocusPointResult*>(data) = answers[pawn];
            return false;
        });
        if (registered) {
            BindRunSelecterHandler(pawn->ManagerEvent(), &scene, pawn);
        }
        return pawn;
    }
    void setOwn() { answers[ownPawn] = own; }
    void run(CPawnIterator& iterator) {
        // Begin and End bracket the visit, and results are read after End. A choice from an
        // earlier run does not linger: when the only candidate has moved out of range, bestPawn is
        // null again.
        iterator.Begin();
        scene.Send("RunSelecter", &iterator);
        iterator.End();
    }
    // At the distance, at an angle from +z towards +x.
    static Vector4 around(float distance, float degrees) {
        // The angle is measured from straight ahead of the own pawn, so beyond 90 degrees z turns
        // negative: distance 3 at 110 degrees gives about (2.82, 0, -1.03).
        return Vector4{distance * std::sin(degrees * kDegree), 0.0f, distance * std::cos(degrees * kDegree),
                       1.0f};
    }

    CEvent scene;
    std::vector<std::unique_ptr<TPawn>> pawns;
    std::map<TPawn*, FocusPointResult> answers;
    TPawn* ownPawn = nullptr;
    // Working copy of the own pawn's answer. The handler reads answers, so a change made here is
    // heard only after it is copied there.
    FocusPointResult own;
};

// The rows share attack mask 1 and own group 2. A candidate in group 1 matches the attack mask and
// is judged by enemy fire; one in group 2 shares the own group and is judged by self fire if the
// owner is the same, otherwise by friendly fire.
TEST_F(PawnSelecterTest, GroupFilterFollowsTheFireFlags) {
    struct Case {
        std::uint32_t ownAttack, ownGroups;
        const void* ownOwner;
        std::uint8_t enemy, friendly, self;
        std::uint32_t candGroups;
        const void* candOwner;
        bool passes;
    };
    // Only the addresses matter: they stand for two different owners.
    int a = 0;
    int b = 0;
    const Case cases[] = {
        {1, 2, &a, 1, 0, 0, 1, &a, true},            // an enemy, even of the same owner
        {1, 2, &a, 0, 0, 0, 1, &b, false},           // enemy fire off
        {1, 2, &a, 1, 0, 0, 2, &a, false},           // itself without self fire
        {1, 2, &a, 1, 0, 1, 2, &a, true},            // itself with self fire
        {1, 2, &a, 1, 1, 0, 2, &a, false},           // self comes before friendly
        {1, 2, &a, 1, 1, 0, 2, &b, true},            // a friend with friendly fire
        {1, 2, nullptr, 1, 0, 1, 2, nullptr, false}, // no owner is nobody's self
    };
    for (const Case& c : cases) {
        GroupeFilter ownFilter;
        ownFilter.attackGroupeMask = c.ownAttack;
        ownFilter.groupeMask = c.ownGroups;
        ownFilter.groupOwner = c.ownOwner;
        ownFilter.enemyFire = c.enemy;
        ownFilter.friendlyFire = c.friendly;
        ownFilter.selfFire = c.self;
        GroupeFilter cand;
        cand.groupeMask = c.candGroups;
        cand.groupOwner = c.candOwner;
        // The pointer difference prints the index of the failing row.
        EXPECT_EQ(PassesGroupFilter(ownFilter, cand), c.passes) << &c - cases;
    }
}

TEST_F(PawnSelecterTest, TagIteratorsTestAndMessageTheVisitedPawns) {
    TPawn* boss = addPawn("em_boss", Vector4{0, 0, 1, 1});
    TPawn* grunt = addPawn("em_grunt", Vector4{0, 0, 2, 1});
    // Only one of the two visited pawns carries the tag, so a count of 1 below shows that the
    // other was visited and passed over.
    boss->AddTag(CHashWrap("Boss"));
    int woken = 0;
    for (TPawn* pawn : {boss, grunt}) {
        pawn->Bind("WakeUp", [&woken](void*) {
            ++woken;
            return false;
        });
    }
    CAnyOfTagPawn anyBoss(CHashWrap("Boss"));
    run(anyBoss);
    EXPECT_EQ(anyBoss.found, 1);
    CAnyOfTagPawn anyDead(CHashWrap("Dead"));
    run(anyDead);
    EXPECT_EQ(anyDead.found, 0);
    CSendToPawn wake(CHashWrap("Boss"), CHashWrap("WakeUp"));
    run(wake);
    EXPECT_EQ(woken, 1);

    // Alive is reported only if the run meets this very pawn and it lacks the Dead tag. A target
    // that is no longer visited therefore counts as lost, just like a dead one.
    CUpdateAttackTarget watch(grunt);
    run(watch);
    EXPECT_EQ(watch.alive, 1);
    grunt->AddTag(CHashWrap("Dead"));
    CUpdateAttackTarget dead(grunt);
    run(dead);
    EXPECT_EQ(dead.alive, 0);
    CUpdateAttackTarget gone(ownPawn); // never registered on the scene
    run(gone);
    EXPECT_EQ(gone.alive, 0);
}

TEST_F(PawnSelecterTest, EnemySelectionPrefersTheNearAndTheUntargetedWithinRange) {
    CEnemyPawnSelecter selecter;
    selecter.ownPawn = ownPawn;
    EXPECT_FLOAT_EQ(selecter.range, 20.0f);
    selecter.SetRange(10.0f);
    TPawn* edge = addPawn("em_edge", Vector4{0, 0, 10.0f, 1});
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, edge) << "exactly at the range passes";
    // Moves the pawn just past the range of 10; the limit itself is inclusive.
    answers[edge].position.z = 10.01f;
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, nullptr);
    EXPECT_EQ(selecter.best.valid, 0);

    TPawn* free = addPawn("em_free", Vector4{0, 0, 2, 1});
    TPawn* taken = addPawn("em_taken", Vector4{2, 0, 0, 1});
    // Both pawns stand 2 away, one ahead and one to the side, and they tie further down once
    // neither is targeted. The gap between 0.625 and 0.125 is thus what being targeted costs.
    answers[taken].beingTargeted = 1;
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, free);
    EXPECT_FLOAT_EQ(selecter.best.baseScore, 0.625f);
    // With the free pawn out of the running, the targeted one is still chosen: being targeted
    // lowers the score but does not exclude.
    answers[free].valid = 0;
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, taken);
    EXPECT_FLOAT_EQ(selecter.best.baseScore, 0.125f);

    // Equal weighted scores: the later visited wins.
    answers[free].valid = 1;
    answers[taken].beingTargeted = 0;
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, taken);

    // Without the own answer nothing is selected.
    answers[ownPawn].valid = 0;
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, nullptr);
}

TEST_F(PawnSelecterTest, ViewTestAndAimPlacement) {
    FocusViewTest above;
    above.origin = Vector4{0, 0, 0, 1};
    above.aimPoint = Vector4{0, 0, 0, 1}; // no direction at all
    above.target = Vector4{0, 4, 0, 1};   // straight up: no ground-plane direction either
    // A missing direction is not held against the target: facing comes out as 0, below this
    // threshold, and the test still passes. The height counts in the distance, since 4 straight up
    // gives a proximity of 1/4.
    above.cosThreshold = 0.5f;
    ASSERT_TRUE(TestFocusView(above));
    EXPECT_FLOAT_EQ(above.proximity, 0.25f);
    EXPECT_FLOAT_EQ(above.facing, 0.0f);

    FocusViewTest ahead;
    ahead.origin = Vector4{0, 0, 0, 1};
    ahead.aimPoint = Vector4{0, 0, 1, 1};
    ahead.target = Vector4{0, 0, 0.5f, 1};
    ahead.cosThreshold = 0.5f;
    // The target is 0.5 away, so the limit of 0.4 rejects it while limitOn is set and is ignored
    // once it is cleared.
    ahead.distanceLimit = 0.4f;
    ahead.limitOn = 1;
    EXPECT_FALSE(TestFocusView(ahead));
    ahead.limitOn = 0;
    ASSERT_TRUE(TestFocusView(ahead));
    // The inverse of the distance would be 1 / 0.5 = 2; proximity is capped at 1.
    EXPECT_FLOAT_EQ(ahead.proximity, 1.0f);
    EXPECT_FLOAT_EQ(ahead.facing, 1.0f);
    // A target right at the origin is rejected, unlike the one straight overhead.
    ahead.target = ahead.origin;
    EXPECT_FALSE(TestFocusView(ahead));

    AimRecord record;
    record.eye = Vector4{0, 0, 0, 1};
    record.value = 2.5f;
    record.flag = 1;
    AimBlock block;
    // The offset from the eye has length 5, so the point lands one unit from the eye at (0.6, 0.8,
    // 0). The record's 2.5 does not scale it, and the 7 in w is overwritten with 1.
    block.position = Vector4{3, 4, 0, 7};
    PlaceAimFromEye(record, block);
    EXPECT_FLOAT_EQ(block.position.x, 0.6f);
    EXPECT_FLOAT_EQ(block.position.y, 0.8f);
    EXPECT_FLOAT_EQ(block.position.z, 0.0f);
    EXPECT_FLOAT_EQ(block.position.w, 1.0f);
    EXPECT_EQ(block.flag, 1);
    // A point on the eye has no direction to normalise; it stays there instead of turning into a
    // division by zero.
    block.position = record.eye;
    PlaceAimFromEye(record, block);
    EXPECT_FLOAT_EQ(block.position.x, 0.0f);
    EXPECT_FLOAT_EQ(block.position.w, 1.0f);
}

// The camera behind the player, looking the way the player faces.
class LockonTest : public PawnSelecterTest {
protected:
    void SetUp() override {
        PawnSelecterTest::SetUp();
        SelecterStage::placeCamera(*manager, camera, Vector4{0, 0, -5, 1}, Vector4{0, 0, 0, 1});
        // Parks the block far from the pawns, so it hides nothing until a test moves it.
        setField(Vector4{100, 0, 100, 1});
        selecter.ownPawn = ownPawn;
        // Wide enough for the pawn at (20, 0, 20), which is about 28.3 away.
        selecter.SetRange(30.0f);
    }
    // The field: one block of size 2 at the position.
    void setField(const Vector4& at) { SelecterStage::placeField(*manager, created, at); }
    Xellib::Camera camera;
    CLockonPawnSelecter selecter;
};

TEST_F(LockonTest, CandidatesMustBeSeenByTheCameraAndTheBody) {
    TPawn* behind = addPawn("em_behind", Vector4{0, 0, -10, 1});
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, nullptr) << "behind the camera and the player";

    // A wall of the field between the camera and a pawn in front of the player hides it.
    TPawn* hidden = addPawn("em_hidden", Vector4{20, 0, 20, 1});
    // This is the midpoint of the line from the camera at (0, 0, -5) to the pawn at (20, 0, 20),
    // so the block sits squarely in the camera's view of it.
    setField(Vector4{10, 0, 7.5f, 1});
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, nullptr);
    setField(Vector4{100, 0, 100, 1});
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, hidden);
    answers[hidden].valid = 0;

    // The camera turned round: a pawn behind it but in front of the player passes on half the facing.
    camera.setPosition(Vector4{0, 0, 8, 1});
    camera.setTarget(Vector4{0, 0, 0, 1});
    // Drops what the last run left here, so the next choice does not start from the hidden pawn.
    selecter.previous.valid = 0;
    TPawn* front = addPawn("em_front", Vector4{0, 0, 10, 1});
    run(selecter);
    ASSERT_EQ(selecter.bestPawn, front);
    // The terms come to 0 + 0.03 + 0.15 = 0.18. The 0.1 fits a pawn 10 away from the player, and
    // the 0.5 is the halved facing.
    EXPECT_FLOAT_EQ(selecter.best.baseScore, 0.4f * 0.0f + 0.3f * 0.1f + 0.3f * 0.5f);
    (void)behind;
}

TEST_F(LockonTest, TheCurrentTargetStaysUnlessASwitchIsAsked) {
    TPawn* far = addPawn("em_far", Vector4{0, 0, 10, 1});
    run(selecter);
    ASSERT_EQ(selecter.bestPawn, far);
    TPawn* near = addPawn("em_near", Vector4{0, 0, 3, 1});
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, far) << "kept, though a nearer one stands";
    selecter.switchRequest = 1;
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, near);
    // A request serves one run only and is cleared by it; otherwise the target would be up for
    // change on each later run.
    EXPECT_EQ(selecter.switchRequest, 0);
    answers[far].valid = 0;
    selecter.switchRequest = 1;
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, near) << "the only candidate is chosen again";

    // Without a camera the run selects nothing.
    manager->clearLayerCamera(1);
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, nullptr);
}

// The finishing pawn's moves as the cool-finish document lists them: against "em_stun" with the
// target's own action (reach 5, health up to half), a scripted finish against "em_scripted", one
// without a target action against "em_solo" (default reach and limit); only another attacker has a
// move against "em_other".
class CoolFinishTest : public LockonTest {
protected:
    void SetUp() override {
        LockonTest::SetUp();
        TestSupport::CoolFinishWriter document;
        // The stunned target is listed twice for the same attacker, so a test can tell which move
        // wins. The entries that leave out reach and limit exercise the defaults.
        document
            .attacker("pl0000", {{.target = "em_stun",
                                  .attackerAction = "CoolFinish_atk",
                                  .targetAction = "CoolFinish_dmg",
                                  .reach = 5.0f,
                                  .valueLimit = 0.5f},
                                 {.target = "em_scripted",
                                  .attackerAction = "CoolFinish_cut",
                                  .scriptedFinish = "cf_scripted"},
                                 {.target = "em_solo", .attackerAction = "CoolFinish_solo"},
                                 {.target = "em_stun", .attackerAction = "CoolFinish_later"}})
            .attacker("pl0001", {{.target = "em_other", .attackerAction = "CoolFinish_other"}});
        stage = std::make_unique<TestSupport::CoolFinishStage>(document.build());
        ASSERT_TRUE(stage->loaded());
        cool.ownPawn = ownPawn;
    }
    // The default health of 0.3 lies under the 0.5 limit of the first move, so a pawn made this
    // way qualifies if it also stands in reach and in front.
    TPawn* stunned(const char* name, const Vector4& at, float health = 0.3f) {
        TPawn* pawn = addPawn(name, at);
        answers[pawn].stunned = 1;
        answers[pawn].healthRate = health;
        return pawn;
    }

    TestSupport::TempDir dir{true};
    std::unique_ptr<TestSupport::CoolFinishStage> stage;
    CCoolFinishPawnSelecter cool;
};

TEST_F(CoolFinishTest, OnlyAStunnedListedPawnInReachAndInFrontIsChosen) {
    struct Case {
        const char* name;
        float distance;
        float degrees;
        float health;
        std::uint8_t isStunned;
        bool chosen;
    };
    // Each failing row breaks one condition. For the first target, 110 degrees passes and 130 does
    // not, health 0.6 exceeds 0.5, and 5.5 exceeds the reach of 5. For the solo target, 2.9 and
    // 3.1 enclose the default reach, and full health passes the default limit. The last target is
    // listed only for another attacker.
    const Case cases[] = {{"em_stun", 3.0f, 110.0f, 0.3f, 1, true}, {"em_stun", 3.0f, 130.0f, 0.3f, 1, false},
                          {"em_stun", 3.0f, 0.0f, 0.6f, 1, false},  {"em_stun", 3.0f, 0.0f, 0.3f, 0, false},
                          {"em_stun", 5.5f, 0.0f, 0.3f, 1, false},  {"em_solo", 2.9f, 0.0f, 1.0f, 1, true},
                          {"em_solo", 3.1f, 0.0f, 0.3f, 1, false},  {"em_other", 1.0f, 0.0f, 0.3f, 1, false}};
    for (const Case& c : cases) {
        // Keeps the own pawn and destroys the previous row's candidate. Its entry in answers stays
        // behind, but addPawn assigns a whole new block, so a pawn created at the same address
        // inherits nothing.
        pawns.erase(pawns.begin() + 1, pawns.end());
        TPawn* pawn = addPawn(c.name, around(c.distance, c.degrees));
        answers[pawn].stunned = c.isStunned;
        answers[pawn].healthRate = c.health;
        run(cool);
        EXPECT_EQ(cool.bestPawn == pawn, c.chosen) << c.name << " " << c.distance << " " << c.degrees;
        EXPECT_EQ(cool.selectedEntry != nullptr, c.chosen);
    }

    // The first move listed against the target is the one taken.
    pawns.erase(pawns.begin() + 1, pawns.end());
    stunned("em_stun", Vector4{0, 0, 2, 1});
    run(cool);
    ASSERT_NE(cool.selectedEntry, nullptr);
    EXPECT_STREQ(cool.selectedEntry->attackerAction.GetString(), "CoolFinish_atk");

    // A finishing pawn the document does not list has no moves at all.
    ownPawn->SetBuilt("pl0002", nullptr);
    run(cool);
    EXPECT_EQ(cool.bestPawn, nullptr);
    EXPECT_EQ(cool.selectedEntry, nullptr);
}

// What the target and the finisher hear of a finish, and the orders posted to them.
struct FinishWatch {
    std::vector<std::string> targetHeard;
    const IEvent* holder = nullptr;
    int attackStarted = 0;

    // The handlers capture this, so a watch must not be copied and must outlive the last message
    // sent to either pawn.
    FinishWatch(TPawn* finisher, TPawn* target) {
        for (const char* name : {"StartCoolFinishDamage", "EndStun", "BindPawn"}) {
            target->Bind(name, [this, name](void*) {
                targetHeard.emplace_back(name);
                return false;
            });
        }
        // A second handler on an event the loop has already bound. Both are called: the first
        // records the name, this one checks the contents. The yaw of pi is half a turn.
        target->Bind("BindPawn", [this](void* data) {
            const auto* bind = static_cast<const CBindPawnSetting*>(data);
            holder = bind->holder;
            EXPECT_STREQ(bind->jointName.data(), "ido");
            EXPECT_FLOAT_EQ(bind->yaw, 3.1415927f);
            return false;
        });
        finisher->Bind("StartCoolFinishAttack", [this](void*) {
            ++attackStarted;
            return false;
        });
    }
    // Reading takes the orders away. The test depends on this: after a first finish has been read,
    // the next read of the same pawn shows only what was posted since.
    static std::vector<CActionOrder> posted(TPawn* pawn) {
        TestSupport::OrderTaker taker;
        pawn->Send("SelectImmediateAction", &taker);
        return taker.seen;
    }
};

TEST_F(CoolFinishTest, TheMarkerAndTheStartFollowTheChoice) {
    CFileCatalog catalog;
    CGameCom game;
    TestSupport::ScriptVariablePackWriter variables;
    variables.region("tmp_var")
        .i32("CoolFinishTargetId", 0)
        .f32("CoolFinishUiPosX", 0.0f)
        .f32("CoolFinishUiPosY", 0.0f)
        .f32("CoolFinishUiPosZ", 0.0f)
        .flag("IsDispCoolFinish", 0);
    ASSERT_TRUE(variables.bind(game, catalog));

    EXPECT_FALSE(cool.StartCoolFinish(nullptr)) << "nothing chosen yet";
    TPawn* target = stunned("em_stun", Vector4{0, 0, 2, 1});
    // Deliberately different from the position in the pawn's answer, (0, 0, 2), so the expected 5
    // in the marker's Y shows that it is placed from GetTrans.
    target->Bind("GetTrans", [](void* data) {
        *static_cast<Vector4*>(static_cast<PawnTransformBlock*>(data)->value) = Vector4{4, 5, 6, 1};
        return false;
    });
    run(cool);
    ASSERT_EQ(cool.bestPawn, target);
    cool.UpdateMarker(game);
    EXPECT_EQ(game.GetVar("CoolFinishTargetId"), static_cast<std::int32_t>(answers[target].serial));
    EXPECT_FLOAT_EQ(game.GetVarFloat("CoolFinishUiPosY"), 5.0f);
    EXPECT_EQ(game.GetFlag("IsDispCoolFinish"), 1);

    // A move with the target's own action binds the target to the finisher; both play their action.
    FinishWatch watch(ownPawn, target);
    EXPECT_TRUE(cool.StartCoolFinish(nullptr));
    EXPECT_EQ(watch.attackStarted, 1);
    // The order is part of the check: the damage start comes first, then the end of the stun, then
    // the binding.
    EXPECT_EQ(watch.targetHeard, (std::vector<std::string>{"StartCoolFinishDamage", "EndStun", "BindPawn"}));
    EXPECT_EQ(watch.holder, ownPawn);
    const std::vector<CActionOrder> attack = FinishWatch::posted(ownPawn);
    ASSERT_EQ(attack.size(), 1u);
    EXPECT_EQ(attack[0].slots[0].action, CHashWrap("CoolFinish_atk"));
    EXPECT_EQ(attack[0].offEvent, CHashWrap("EndCoolFinishAttack"));
    EXPECT_EQ(attack[0].priority, 33);
    EXPECT_EQ(attack[0].runningPriority, 33);
    const std::vector<CActionOrder> damage = FinishWatch::posted(target);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].slots[0].action, CHashWrap("CoolFinish_dmg"));
    EXPECT_EQ(damage[0].offEvent, CHashWrap("EndCoolFinishDamage"));

    // Without the target's action only the finisher acts.
    answers[target].valid = 0;
    TPawn* solo = stunned("em_solo", Vector4{0, 0, 2, 1});
    // The earlier watch stays bound to the finisher and goes on counting; each watch counts from
    // its own creation, so this one expects 1.
    FinishWatch soloWatch(ownPawn, solo);
    run(cool);
    ASSERT_EQ(cool.bestPawn, solo);
    EXPECT_TRUE(cool.StartCoolFinish(nullptr));
    EXPECT_EQ(soloWatch.attackStarted, 1);
    // Without an action of its own the target gets no message at all, not even the end of its
    // stun.
    EXPECT_TRUE(soloWatch.targetHeard.empty());
    const std::vector<CActionOrder> soloAttack = FinishWatch::posted(ownPawn);
    ASSERT_EQ(soloAttack.size(), 1u);
    EXPECT_EQ(soloAttack[0].slots[0].action, CHashWrap("CoolFinish_solo"));
    EXPECT_TRUE(FinishWatch::posted(solo).empty());

    // A scripted finish is the stage's to play; nobody acts on their own.
    answers[solo].valid = 0;
    TPawn* scripted = stunned("em_scripted", Vector4{0, 0, 2, 1});
    FinishWatch scriptedWatch(ownPawn, scripted);
    run(cool);
    ASSERT_EQ(cool.bestPawn, scripted);
    std::string handedOver;
    EXPECT_TRUE(cool.StartCoolFinish([&](const CoolFinishStep& step, TPawn* finisher, TPawn* victim) {
        // The name is kept only if both pawns are the expected ones, so the comparison below
        // checks the arguments as well.
        if (finisher == ownPawn && victim == scripted) {
            handedOver = step.scriptedFinish.GetString();
        }
        return true;
    }));
    EXPECT_EQ(handedOver, "cf_scripted");
    EXPECT_EQ(scriptedWatch.attackStarted, 0);
    // Holds only because the solo finish's order was read above; an unread one would turn up here.
    EXPECT_TRUE(FinishWatch::posted(ownPawn).empty());
    EXPECT_FALSE(cool.StartCoolFinish(nullptr)) << "no stage to play it";

    // The pawn remains valid and in reach, so losing the stun alone must drop the choice, hide the
    // marker and make a start fail.
    answers[scripted].stunned = 0;
    run(cool);
    cool.UpdateMarker(game);
    EXPECT_EQ(game.GetFlag("IsDispCoolFinish"), 0);
    EXPECT_FALSE(cool.StartCoolFinish(nullptr));
}

} // namespace
