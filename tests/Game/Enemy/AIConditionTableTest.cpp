/*
 * Evaluates single AI conditions by their id and checks both sides of each limit. Every test
 * starts from a fresh AI on a pawn at the origin and asks through test(), so no script or
 * behaviour is involved. What a condition sees is arranged beforehand: frames() lets time pass,
 * send() fires pawn events, bound handlers answer the pawn's queries, and the camera and the
 * player are published through the manager and globals.
 */
#include "Game/Camera/GameCamera.h"
#include "Game/Context/GameCom.h"
#include "Platform/Rand.h"
#include "tests/Game/Enemy/AIStage.h"
#include "tests/support/ThrownText.h"

#include <cmath>

namespace {

using namespace AITest;

class AIConditionTableTest : public AIStage {
protected:
    void SetUp() override {
        AIStage::SetUp();
        makeAi();
    }
    // The key comes last here but second in TestCondition, so most cases can leave it out.
    bool test(std::int32_t id, std::int32_t a = 0, std::int32_t b = 0, std::int32_t key = 0) {
        return ai->TestCondition(id, key, a, b);
    }
    // A target in front of the AI, chosen by its selecter.
    TPawn* target(const Vector4& position) {
        // The selecter has to match the pawn's attack mask with the enemy's group mask, so both
        // are bound before SelectTarget runs.
        aimable(pawn, 1, 0);
        TPawn* enemy = addPawn(position);
        aimable(enemy, 0, 1);
        ai->SelectTarget();
        return enemy;
    }
};

TEST_F(AIConditionTableTest, IdsOutsideTheTableAreMissingKeys) {
    for (std::int32_t id : {-2, 51}) {
        EXPECT_EQ(TestSupport::thrownText([&] { test(id); }), "invalid unordered_map<K, T> key") << id;
    }
    // -1 is a real entry that answers false, which makes -2 the first missing id below the table
    // and 51 the first above it.
    EXPECT_FALSE(test(-1));
    EXPECT_TRUE(test(0));
    EXPECT_TRUE(test(33));
}

TEST_F(AIConditionTableTest, AgeCountsWholeSecondsAndTheGroupTimerSeconds) {
    // Condition 15 takes frames, but the age moves in steps of 60: after 119 frames it still
    // counts as 60, below 90, and one frame later it jumps to 120. Condition 16 takes seconds, and
    // 119 frames make one.
    frames(119);
    EXPECT_FALSE(test(15, 90));
    EXPECT_TRUE(test(16, 1));
    EXPECT_FALSE(test(16, 2));
    frames(1);
    EXPECT_TRUE(test(15, 90));
    EXPECT_TRUE(test(15, 120));
    EXPECT_FALSE(test(15, 121));
}

TEST_F(AIConditionTableTest, TargetConditionsNeedATarget) {
    EXPECT_TRUE(test(10, 0));
    EXPECT_FALSE(test(10, 1));
    // The range is wide open, so a false answer can only come from the missing target.
    for (std::int32_t id : {5, 6, 7, 11, 12, 13}) {
        EXPECT_FALSE(test(id, -1000, 1000)) << id;
    }
    target({0.0f, 0.0f, 3.0f, 1.0f});
    ASSERT_NE(ai->GetTarget(), nullptr);
    EXPECT_TRUE(test(10, 1));
    EXPECT_FALSE(test(10, 0));
    EXPECT_TRUE(test(6));
    EXPECT_FALSE(test(5));
    // Distances are in hundredths of a metre: 3 m is 300, inside 250 to 350 and below 310.
    EXPECT_TRUE(test(13, 250, 350));
    EXPECT_FALSE(test(13, 310, 400));
    EXPECT_TRUE(test(11, -10, 10)); // straight ahead
    EXPECT_FALSE(test(11, 30, 90));
    EXPECT_TRUE(test(12, 0, 1)); // level with the AI
    // Three metres down at three metres ahead is 45 degrees, positive for a target below. The
    // frame is needed because the AI works from target facts it refreshes in its update.
    bodyOf(ai->GetTarget()).position.y = -3.0f;
    frames(1);
    EXPECT_TRUE(test(12, 44, 46));
}

TEST_F(AIConditionTableTest, BreakConditionsTakeOnlyParts1To5) {
    for (std::int32_t part : {0, 6, -1}) {
        EXPECT_FALSE(test(27, part)) << part;
    }
    // The condition holds while the part is unbroken; BreakNeck belongs to part 1 and BreakHeight
    // to part 5.
    EXPECT_TRUE(test(27, 1));
    send("BreakNeck");
    EXPECT_FALSE(test(27, 1));
    EXPECT_TRUE(test(27, 5));
    send("BreakHeight");
    EXPECT_FALSE(test(27, 5));
}

TEST_F(AIConditionTableTest, TheRandomConditionDrawsAtEveryEvaluation) {
    Crt::srand(7);
    std::vector<int> draws;
    for (int i = 0; i < 4; ++i) {
        draws.push_back(Crt::rand());
    }
    // The same seed replays the draws. The chances 0 and 100 use one each although their results
    // are certain, so the 50 is decided by draws[2] and the next rand() must return draws[3].
    Crt::srand(7);
    EXPECT_FALSE(test(30, 0));
    EXPECT_TRUE(test(30, 100));
    EXPECT_EQ(test(30, 50), draws[2] % 100 < 50);
    EXPECT_EQ(Crt::rand(), draws[3]);
}

TEST_F(AIConditionTableTest, CountersAndStatesAsTheHandlersLeaveThem) {
    EXPECT_TRUE(test(20));
    send("StartAir");
    EXPECT_FALSE(test(20));
    EXPECT_TRUE(test(28));
    EXPECT_TRUE(test(29));
    EXPECT_TRUE(test(36));
    EXPECT_FALSE(test(37));
    EXPECT_TRUE(test(41));
    EXPECT_FALSE(test(40));
    // The sends add up, since nothing is reset between them; the checks above must come before
    // this one.
    send("StartBerserk");
    EXPECT_TRUE(test(38));
    send("StartOverBerserk");
    EXPECT_TRUE(test(39));
    EXPECT_TRUE(test(17, 0));
    EXPECT_FALSE(test(17, 1));
    EXPECT_TRUE(test(32, 1, 0, 555)); // never started
    EXPECT_FALSE(test(32, 0, 0, 555));
    EXPECT_TRUE(test(14, 0, 0));
}

TEST_F(AIConditionTableTest, PawnAnswersForLevelAuraAndMotion) {
    std::int32_t level = 3;
    std::int32_t aura = 2;
    float now = 40.0f;
    float maximum = 43.0f;
    // The handlers capture the locals by reference, so a later assignment changes the pawn's
    // answer without binding again.
    pawn->Bind("GetLevel", [&level](void* data) {
        *static_cast<std::int32_t*>(data) = level;
        return false;
    });
    pawn->Bind("GetAura", [&aura](void* data) {
        *static_cast<std::int32_t*>(data) = aura;
        return false;
    });
    pawn->Bind("GetNowMotionFrame", [&now](void* data) {
        *static_cast<float*>(data) = now;
        return false;
    });
    pawn->Bind("GetMaxMotionFrame", [&maximum](void* data) {
        *static_cast<float*>(data) = maximum;
        return false;
    });
    EXPECT_TRUE(test(18, 3, 5));
    EXPECT_FALSE(test(18, 4, 5));
    // With aura 2 only index 2 holds, which is condition 43 because 45 is listed first.
    const bool auras[] = {test(45), test(42), test(43), test(44)};
    EXPECT_FALSE(auras[0]);
    EXPECT_FALSE(auras[1]);
    EXPECT_TRUE(auras[2]);
    EXPECT_FALSE(auras[3]);
    EXPECT_FALSE(test(22)); // three frames from the end
    // Two frames are left of 43, which is close enough to the end; three were not.
    now = 41.0f;
    EXPECT_TRUE(test(22));
    EXPECT_TRUE(test(21));
    // Zero of zero frames also leaves nothing to play, yet it must not pass for a finished motion.
    maximum = 0.0f;
    now = 0.0f;
    EXPECT_FALSE(test(22)); // no motion
}

TEST_F(AIConditionTableTest, CameraAndPlayerConditionsWithoutThemAnswerFalse) {
    EXPECT_FALSE(test(24));
    // 25 is the opposite of 24, so it is the one that holds without a camera.
    EXPECT_TRUE(test(25));
    EXPECT_FALSE(test(26, -180, 180));
    EXPECT_FALSE(test(35, 100000));

    Xellib::Camera view; // at z 10, looking at the origin
    manager->setLayerCamera(&view, 1, false);
    EXPECT_TRUE(test(24));
    EXPECT_FALSE(test(25));
    body().position.x = 1000.0f;
    EXPECT_FALSE(test(24));
    body().position.x = 0.0f;
    // The manager and the globals hold pointers to locals of this test, so each is cleared before
    // its object goes.
    manager->clearLayerCamera(1);

    CGameCamera camera;
    camera.setEyePosition({0.0f, 0.0f, 10.0f, 1.0f});
    SetCurrentGameCamera(&camera);
    EXPECT_TRUE(test(26, -5, 5)); // the camera stands ahead (+z)
    EXPECT_FALSE(test(26, 90, 180));
    SetCurrentGameCamera(nullptr);

    CGameCom game;
    CGameCom::SetGlobal(&game);
    TPawn* player = addPawn({0.0f, 0.0f, 2.0f, 1.0f});
    game.playerPawn = player;
    // The player is 2 m away, 200 in the condition's unit, and the limit itself is excluded.
    EXPECT_TRUE(test(35, 201));
    EXPECT_FALSE(test(35, 200));
    CGameCom::SetGlobal(nullptr);
}

TEST_F(AIConditionTableTest, EnemyCountsComeFromTheEnemyManager) {
    registerEnemy(pawn);
    // makeAi with a pawn leaves the fixture's ai alone, so test() still asks the first AI and the
    // test has to delete these two.
    CAIComponent* near = makeAi(registerEnemy(addPawn({1.0f, 0.0f, 0.0f, 1.0f})));
    CAIComponent* far = makeAi(registerEnemy(addPawn({0.0f, 0.0f, 8.0f, 1.0f})));
    addPawn({0.5f, 0.0f, 0.0f, 1.0f}); // not placed by the manager: not an enemy
    enemies.UpdateDistances(kOrigin);  // the play task's timer
    EXPECT_TRUE(test(34, 3));
    EXPECT_FALSE(test(34, 2));
    EXPECT_TRUE(test(47, 200, 1)); // around the own pawn, itself left out
    EXPECT_FALSE(test(47, 200, 2));
    EXPECT_TRUE(test(49, 200, 1));
    // The own pawn at 0 m and the near one at 1 m make two; here the own pawn counts. A radius of
    // 900 also takes in the one at 8 m, so two is wrong there.
    EXPECT_TRUE(test(48, 200, 2)); // from the player's recorded position at the origin
    EXPECT_TRUE(test(50, 200, 2));
    EXPECT_FALSE(test(50, 900, 2));
    EXPECT_TRUE(test(46, 1, 0)); // nobody attacks
    EXPECT_FALSE(test(46, 1, 1));
    EXPECT_TRUE(test(46, 0, 0));
    delete near;
    delete far;
}

} // namespace
