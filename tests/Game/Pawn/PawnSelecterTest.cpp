#include "Game/Pawn/PawnSelecter.h"

#include "Game/Character/ActionOrder.h"
#include "Game/Character/BindPawnSetting.h"
#include "Game/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/Game/Character/OrderReaders.h"
#include "tests/Game/Pawn/SelecterStage.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/support/ScriptVariableWriter.h"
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
        ownPawn = addPawn("pl0000", Vector4{0, 0, 0, 1}, false);
        own.valid = 1;
        own.attackGroupeMask = 1;
        own.groupeMask = 2;
        own.forward = Vector4{0, 0, 1, 0};
        answers[ownPawn] = own;
    }
    void TearDown() override {
        SelecterStage::clear(*manager);
        pawns.clear();
        CollisionFixture::TearDown();
    }

    // A pawn answering with a valid block at the position, in group 1 unless said otherwise; visited by
    // runs when registered.
    TPawn* addPawn(const char* name, const Vector4& at, bool registered = true) {
        pawns.push_back(std::make_unique<TPawn>(nullptr));
        TPawn* pawn = pawns.back().get();
        pawn->SetBuilt(name, nullptr);
        FocusPointResult answer;
        answer.valid = 1;
        answer.groupeMask = 1;
        answer.position = at;
        answer.serial = static_cast<std::uint32_t>(pawns.size());
        answer.component = reinterpret_cast<XelEngine::Component::ComponentBase*>(pawns.size());
        answers[pawn] = answer;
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
        iterator.Begin();
        scene.Send("RunSelecter", &iterator);
        iterator.End();
    }
    // At the distance, at an angle from +z towards +x.
    static Vector4 around(float distance, float degrees) {
        return Vector4{distance * std::sin(degrees * kDegree), 0.0f, distance * std::cos(degrees * kDegree),
                       1.0f};
    }

    CEvent scene;
    std::vector<std::unique_ptr<TPawn>> pawns;
    std::map<TPawn*, FocusPointResult> answers;
    TPawn* ownPawn = nullptr;
    FocusPointResult own;
};

TEST_F(PawnSelecterTest, GroupFilterFollowsTheFireFlags) {
    struct Case {
        std::uint32_t ownAttack, ownGroups;
        const void* ownOwner;
        std::uint8_t enemy, friendly, self;
        std::uint32_t candGroups;
        const void* candOwner;
        bool passes;
    };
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
        EXPECT_EQ(PassesGroupFilter(ownFilter, cand), c.passes) << &c - cases;
    }
}

TEST_F(PawnSelecterTest, TagIteratorsTestAndMessageTheVisitedPawns) {
    TPawn* boss = addPawn("em_boss", Vector4{0, 0, 1, 1});
    TPawn* grunt = addPawn("em_grunt", Vector4{0, 0, 2, 1});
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
    answers[edge].position.z = 10.01f;
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, nullptr);
    EXPECT_EQ(selecter.best.valid, 0);

    TPawn* free = addPawn("em_free", Vector4{0, 0, 2, 1});
    TPawn* taken = addPawn("em_taken", Vector4{2, 0, 0, 1});
    answers[taken].beingTargeted = 1;
    run(selecter);
    EXPECT_EQ(selecter.bestPawn, free);
    EXPECT_FLOAT_EQ(selecter.best.baseScore, 0.625f);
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
    above.cosThreshold = 0.5f;
    ASSERT_TRUE(TestFocusView(above));
    EXPECT_FLOAT_EQ(above.proximity, 0.25f);
    EXPECT_FLOAT_EQ(above.facing, 0.0f);

    FocusViewTest ahead;
    ahead.origin = Vector4{0, 0, 0, 1};
    ahead.aimPoint = Vector4{0, 0, 1, 1};
    ahead.target = Vector4{0, 0, 0.5f, 1};
    ahead.cosThreshold = 0.5f;
    ahead.distanceLimit = 0.4f;
    ahead.limitOn = 1;
    EXPECT_FALSE(TestFocusView(ahead));
    ahead.limitOn = 0;
    ASSERT_TRUE(TestFocusView(ahead));
    EXPECT_FLOAT_EQ(ahead.proximity, 1.0f);
    EXPECT_FLOAT_EQ(ahead.facing, 1.0f);
    ahead.target = ahead.origin;
    EXPECT_FALSE(TestFocusView(ahead));

    AimRecord record;
    record.eye = Vector4{0, 0, 0, 1};
    record.value = 2.5f;
    record.flag = 1;
    AimBlock block;
    block.position = Vector4{3, 4, 0, 7};
    PlaceAimFromEye(record, block);
    EXPECT_FLOAT_EQ(block.position.x, 0.6f);
    EXPECT_FLOAT_EQ(block.position.y, 0.8f);
    EXPECT_FLOAT_EQ(block.position.z, 0.0f);
    EXPECT_FLOAT_EQ(block.position.w, 1.0f);
    EXPECT_EQ(block.flag, 1);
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
        setField(Vector4{100, 0, 100, 1});
        selecter.ownPawn = ownPawn;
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
    selecter.previous.valid = 0;
    TPawn* front = addPawn("em_front", Vector4{0, 0, 10, 1});
    run(selecter);
    ASSERT_EQ(selecter.bestPawn, front);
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

// A finishing pawn with one move against "em_stun": reach 5, health up to half.
class CoolFinishTest : public LockonTest {
protected:
    void SetUp() override {
        LockonTest::SetUp();
        entry.target = CHashWrap("em_stun");
        entry.attackAction = CStringHash("CoolFinish_atk");
        entry.damageAction = CStringHash("CoolFinish_dmg");
        entry.distance = 5.0f;
        entry.healthRate = 0.5f;
        cool.ownPawn = ownPawn;
        cool.finder = SelecterStage::finderFor(CHashWrap("pl0000"), entry);
    }
    TPawn* stunned(const Vector4& at, float health = 0.3f) {
        TPawn* pawn = addPawn("em_stun", at);
        answers[pawn].stunned = 1;
        answers[pawn].healthRate = health;
        return pawn;
    }

    CoolFinishEntry entry;
    CCoolFinishPawnSelecter cool;
};

TEST_F(CoolFinishTest, OnlyAStunnedListedPawnInReachAndInFrontIsChosen) {
    struct Case {
        const char* name;
        float degrees;
        float health;
        std::uint8_t isStunned;
        bool chosen;
    };
    const Case cases[] = {{"em_stun", 110.0f, 0.3f, 1, true},
                          {"em_stun", 130.0f, 0.3f, 1, false},
                          {"em_stun", 0.0f, 0.6f, 1, false},
                          {"em_stun", 0.0f, 0.3f, 0, false},
                          {"em_other", 0.0f, 0.3f, 1, false}};
    for (const Case& c : cases) {
        pawns.erase(pawns.begin() + 1, pawns.end());
        TPawn* pawn = addPawn(c.name, around(3.0f, c.degrees));
        answers[pawn].stunned = c.isStunned;
        answers[pawn].healthRate = c.health;
        run(cool);
        EXPECT_EQ(cool.bestPawn == pawn, c.chosen) << c.name << " " << c.degrees;
        EXPECT_EQ(cool.selectedEntry != nullptr, c.chosen);
    }
    pawns.erase(pawns.begin() + 1, pawns.end());
    stunned(Vector4{0, 0, 5.5f, 1});
    run(cool);
    EXPECT_EQ(cool.bestPawn, nullptr) << "out of reach";
}

TEST_F(CoolFinishTest, TheMarkerAndTheStartFollowTheChoice) {
    TestSupport::TempDir dir{true};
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
    TPawn* target = stunned(Vector4{0, 0, 2, 1});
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

    std::vector<std::string> targetHeard;
    for (const char* name : {"StartCoolFinishDamage", "EndStun", "BindPawn"}) {
        target->Bind(name, [&targetHeard, name](void*) {
            targetHeard.emplace_back(name);
            return false;
        });
    }
    const IEvent* holder = nullptr;
    target->Bind("BindPawn", [&holder](void* data) {
        const auto* bind = static_cast<const CBindPawnSetting*>(data);
        holder = bind->holder;
        EXPECT_STREQ(bind->jointName.data(), "ido");
        EXPECT_FLOAT_EQ(bind->yaw, 3.1415927f);
        return false;
    });
    bool attackStarted = false;
    ownPawn->Bind("StartCoolFinishAttack", [&attackStarted](void*) {
        attackStarted = true;
        return false;
    });
    entry.bind = 1;
    EXPECT_TRUE(cool.StartCoolFinish(nullptr));
    EXPECT_TRUE(attackStarted);
    EXPECT_EQ(targetHeard, (std::vector<std::string>{"StartCoolFinishDamage", "EndStun", "BindPawn"}));
    EXPECT_EQ(holder, ownPawn);
    const auto posted = [](TPawn* pawn) {
        TestSupport::OrderTaker taker;
        pawn->Send("SelectImmediateAction", &taker);
        return taker.seen;
    };
    const std::vector<CActionOrder> attack = posted(ownPawn);
    ASSERT_EQ(attack.size(), 1u);
    EXPECT_EQ(attack[0].slots[0].action, entry.attackAction);
    EXPECT_EQ(attack[0].offEvent, CHashWrap("EndCoolFinishAttack"));
    EXPECT_EQ(attack[0].priority, 33);
    EXPECT_EQ(attack[0].runningPriority, 33);
    const std::vector<CActionOrder> damage = posted(target);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].slots[0].action, entry.damageAction);
    EXPECT_EQ(damage[0].offEvent, CHashWrap("EndCoolFinishDamage"));

    // A cutscene is the stage's to play.
    int cutscene = 0;
    entry.cutscene = &cutscene;
    bool handedOver = false;
    EXPECT_TRUE(cool.StartCoolFinish([&](const CoolFinishEntry& e, TPawn* finisher, TPawn* victim) {
        handedOver = &e == &entry && finisher == ownPawn && victim == target;
        return true;
    }));
    EXPECT_TRUE(handedOver);

    answers[target].stunned = 0;
    run(cool);
    cool.UpdateMarker(game);
    EXPECT_EQ(game.GetFlag("IsDispCoolFinish"), 0);
    EXPECT_FALSE(cool.StartCoolFinish(nullptr));
}

} // namespace
