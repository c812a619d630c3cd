#include "Game/Enemy/AIAngles.h"
#include "Game/Enemy/AiModeSlots.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Platform/Rand.h"
#include "tests/Game/Enemy/AIStage.h"
#include "tests/support/ThrownText.h"

#include <cmath>
#include <set>

namespace {

using namespace AITest;

constexpr float kDegrees = 0.017453292f;

class AIActionTableTest : public AIStage {
protected:
    void SetUp() override {
        AIStage::SetUp();
        makeAi();
    }
    // One behaviour that runs the action with the parameters for as long as it is current.
    void run(std::int32_t action, AIActionParameters parameters = {}, const char* name = "em_ai") {
        AIDataWriter w = data;
        AIDataWriter::Behaviour b = behaviour(1, action);
        b.parameters = parameters;
        w.behaviours = {b};
        script(w, name);
    }
    AIDataWriter data;
};

TEST_F(AIActionTableTest, OnceActionsActOncePerEntryAndEveryFrameActionsEveryFrame) {
    const struct {
        std::int32_t action;
        const char* event;
        int afterThree;
    } cases[] = {{1, "StartNeutral", 1},
                 {75, "ShiftWeapon", 3},
                 {77, "StartBerserkAction", 3},
                 {78, "StartOverBerserkAction", 3},
                 {72, "StartJump", 1}};
    for (const auto& c : cases) {
        delete ai;
        makeAi();
        int& sent = record(c.event);
        sent = 0;
        run(c.action, {}, ("em_" + std::to_string(c.action)).c_str());
        frames(3);
        EXPECT_EQ(sent, c.afterThree) << c.action;
        send("ResetAI"); // a new entry acts again
        frames(1);
        EXPECT_EQ(sent, c.afterThree + 1) << c.action;
    }
    EXPECT_EQ(TestSupport::thrownText([&] { ai->RunAction(89, {}); }), "invalid unordered_map<K, T> key");
}

TEST_F(AIActionTableTest, ListedActionsStartTheirNamedActionOnceAndWalkAndTurnWhenAllowed) {
    aimable(pawn, 1, 0);
    TPawn* enemy = addPawn({0.0f, 0.0f, 5.0f, 1.0f});
    aimable(enemy, 0, 1);
    std::vector<std::string> started;
    pawn->Bind("StartAIAction", [&started](void* data) {
        started.emplace_back(static_cast<const char*>(data));
        return false;
    });
    int& cleared = record("ClearActionPriority");
    data.listedActions = {"Attack00", "Attack01"};
    run(13, {1, 50, 1, 10, 0});
    ai->SelectTarget();
    frames(2);
    EXPECT_EQ(started, std::vector<std::string>{"Attack01"});
    EXPECT_EQ(ai->moving, 0); // the moves wait for "EnableAiMove"
    EXPECT_EQ(ai->turning, 0);
    EXPECT_EQ(ai->priorityHeld, 1);
    std::uint8_t enables[2] = {1, 1};
    send("EnableAiMove", enables);
    frames(1);
    EXPECT_EQ(ai->moving, 1);
    EXPECT_EQ(ai->destination.z, 5.0f);
    EXPECT_FLOAT_EQ(ai->moveMagnitude, 0.5f * CAIComponent::kStickScale);
    EXPECT_EQ(cleared, 1); // the walk let go of the action's priority
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(AIActionTableTest, MovesToWorldPointsAndOffsetsTurnedByTheOwnYaw) {
    run(5, {100, 0, 300, 50, 0});
    frames(1);
    EXPECT_EQ(ai->destination.x, 1.0f);
    EXPECT_EQ(ai->destination.z, 3.0f);
    EXPECT_EQ(ai->moveSpeed, 0.5f);

    delete ai;
    makeAi();
    body().position = {1.0f, 0.0f, 1.0f, 1.0f};
    body().rotation.y = 90.0f * kDegrees; // facing +x
    run(6, {0, 200, 100, 0, 0}, "em_offset");
    frames(1);
    EXPECT_NEAR(ai->destination.x, 3.0f, 1e-5f); // two metres forward
    EXPECT_NEAR(ai->destination.z, 1.0f, 1e-5f);
}

TEST_F(AIActionTableTest, TurningToARandomYawStaysInItsSpanAndAnEmptySpanTakesTheLowBound) {
    std::set<int> degrees;
    for (int i = 0; i < 200; ++i) {
        ai->actionPhase = 0;
        ai->RunAction(83, {0, 360, 10, 0, 0});
        const int d = int(std::lround(ai->targetYaw / kDegrees));
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 359);
        degrees.insert(d);
    }
    EXPECT_GT(degrees.size(), 100u);
    for (AIActionParameters same :
         {AIActionParameters{30, 30, 10, 0, 0}, AIActionParameters{40, 30, 10, 0, 0}}) {
        ai->actionPhase = 0;
        ai->RunAction(83, same);
        EXPECT_NEAR(ai->targetYaw, float(same[0]) * kDegrees, 1e-6f);
        EXPECT_EQ(ai->turning, 1);
    }
}

TEST_F(AIActionTableTest, GroupActionsCountTheGroupsWithoutDroppingTheBehaviour) {
    run(81);
    frames(1);
    EXPECT_EQ(ai->group, 0);
    EXPECT_EQ(GetAiModeSlots().modes[0].count, 1);
    EXPECT_NE(ai->GetCurrentBehaviour(), nullptr);
    frames(1); // already there: counted once
    EXPECT_EQ(GetAiModeSlots().modes[0].count, 1);
    ai->RunAction(82, {});
    EXPECT_EQ(ai->group, 1);
    EXPECT_EQ(GetAiModeSlots().modes[0].count, 0);
    EXPECT_EQ(ai->skipGroupSwitch, 0);
}

TEST_F(AIActionTableTest, JumpingToAnEventPointFliesThereAndLandsOnIt) {
    publishEventPoints({{9, {0.0f, 5.0f, 3.0f, 1.0f}}});
    int& jumps = record("StartJump");
    pawn->Bind("StartJump", [this](void*) {
        send("Jump"); // the character takes off
        return false;
    });
    std::vector<Vector4> falls;
    pawn->Bind("FallMove", [&falls](void* data) {
        falls.push_back(*static_cast<Vector4*>(data));
        return false;
    });
    std::uint8_t enables[2] = {1, 1};
    send("EnableAiMove", enables);
    run(7, {9, 3, 200, 0, 0}); // three frames of flight
    frames(1);
    EXPECT_EQ(jumps, 1);
    ASSERT_EQ(falls.size(), 1u);
    EXPECT_EQ(falls[0].y, 2.0f);
    EXPECT_EQ(ai->actionValue, 1.0f);            // metres per frame
    EXPECT_NEAR(body().rotation.y, 0.0f, 1e-6f); // facing the point
    for (int i = 0; i < 3; ++i) {
        frames(1);
        body().position.z += 1.0f; // the character flies a metre a frame
    }
    frames(1);
    EXPECT_EQ(body().position.x, 0.0f);
    EXPECT_EQ(body().position.z, 3.0f);
    EXPECT_EQ(body().position.y, 0.0f); // at its own height
    EXPECT_EQ(ai->suspended, 1);
    EXPECT_EQ(ai->moveMagnitude, 0.0f);
    CEventPack::SetGlobal(nullptr);

    delete ai;
    makeAi();
    run(7, {9, 3, 200, 0, 0}, "em_nowhere"); // no such point: nothing
    frames(1);
    EXPECT_EQ(jumps, 1);

    CEventPack::SetGlobal(&events);
    delete ai;
    makeAi();
    body().position = {0.0f, 0.0f, 1.0f, 1.0f};
    run(7, {9, 0, 200, 0, 0}, "em_instant"); // no flight time: the whole way in one frame
    frames(1);
    EXPECT_EQ(ai->actionValue, 2.0f);
    EXPECT_TRUE(std::isfinite(ai->moveSpeed));
}

TEST_F(AIActionTableTest, SummonsQueueAppearancesAroundTheBase) {
    AISummonRecord three{4, 7, 8, 3};
    const Vector4 base{2.0f, 1.0f, -3.0f, 1.0f};
    const std::vector<AppearEntry> spread = SummonAppearances(three, {4, 0, 500, 0, 0}, base, nullptr, 0.5f);
    ASSERT_EQ(spread.size(), 3u);
    for (const AppearEntry& entry : spread) {
        EXPECT_LE(std::hypot(entry.position[0] - base.x, entry.position[2] - base.z), 5.0f);
        EXPECT_FLOAT_EQ(entry.position[1], 1.1f);
        EXPECT_EQ(entry.kind, 7);
        EXPECT_EQ(entry.level, 8);
        EXPECT_EQ(entry.index, 999);
        EXPECT_EQ(entry.group, 999);
        EXPECT_EQ(entry.rotation[1], 0.5f);
        EXPECT_EQ(entry.rotation[3], 1.0f);
        EXPECT_EQ(entry.damageKind, -2);
    }
    AISummonRecord one{4, 7, 8, 1};
    const Vector4 facing{2.0f, 0.0f, 10.0f, 1.0f};
    const std::vector<AppearEntry> placed = SummonAppearances(one, {4, 1, 100, 50, 0}, base, &facing, 0.5f);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_FLOAT_EQ(placed[0].position[0], 3.0f);
    EXPECT_FLOAT_EQ(placed[0].position[1], 1.6f);
    EXPECT_NEAR(placed[0].rotation[1], YawTowards({3.0f, 1.6f, -3.0f, 1.0f}, facing), 1e-6f);
    EXPECT_TRUE(SummonAppearances({4, 7, 8, 0}, {}, base, nullptr, 0.0f).empty());

    CEnemyManager manager(nullptr, nullptr);
    CPawnScript summoned(nullptr);
    manager.RegisterPawnScript(7, &summoned);
    CEnemyManager::SetCurrent(&manager);
    data.summons[2] = {-4, 1, 1, 1}; // unused
    data.summons[5] = {4, 7, 8, 3};
    run(88, {-4, 0, 500, 0, 0});
    frames(2);
    EXPECT_TRUE(manager.IsAllDisappeared()); // an unused record summons nothing
    delete ai;
    makeAi();
    run(88, {4, 0, 500, 0, 0}, "em_summon");
    frames(1);
    EXPECT_FALSE(manager.IsAllDisappeared());
    CEnemyManager::SetCurrent(nullptr);
}

class AIWanderTest : public AIActionTableTest {
protected:
    void SetUp() override {
        AIActionTableTest::SetUp();
        data.wanders[3] = {6, 30, 30, 1.0f, 2.0f, 0}; // waits of exactly 30 frames, never walks on
    }
    // Frames until the wander's phase is the given one; false when it never gets there.
    bool until(std::int32_t phase, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (ai->actionPhase == phase) {
                return true;
            }
            frames(1);
        }
        return ai->actionPhase == phase;
    }
};

TEST_F(AIWanderTest, TheFirstTimeOutAlwaysChecksTheRings) {
    ai->spreadFlag = 1; // left over from an earlier wander
    run(87, {6, 90, 100, 0, 0});
    frames(1);
    EXPECT_EQ(ai->actionPhase, 1);
    ASSERT_TRUE(until(3)); // no crowd: the ring check clears the flag and walks to a summon point
    EXPECT_EQ(ai->spreadFlag, 0);
    EXPECT_GT(ai->behaviourTimer, 1790.0f);
}

TEST_F(AIWanderTest, AnEmptyWaitSpanWaitsItsLowBound) {
    int& neutral = record("StartNeutral");
    run(87, {6, 90, 100, 0, 0});
    ASSERT_TRUE(until(3));
    ASSERT_TRUE(until(4));
    ASSERT_TRUE(until(1, 3));
    EXPECT_EQ(neutral, 1);
    EXPECT_EQ(ai->actionValue, 30.0f);
}

TEST_F(AIWanderTest, ASparseRingTurnsAwayAndWalksAtRandom) {
    // Four enemies round the player's position and this one alone 15 m out: its ring holds less than
    // a quarter of them, so it spreads.
    std::vector<CAIComponent*> others;
    for (const Vector4& at : {Vector4{1.0f, 0.0f, 0.0f, 1.0f}, Vector4{-1.0f, 0.0f, 0.0f, 1.0f},
                              Vector4{0.0f, 0.0f, 1.0f, 1.0f}, Vector4{0.0f, 0.0f, -1.0f, 1.0f}}) {
        others.push_back(makeAi(registerEnemy(addPawn(at))));
    }
    registerEnemy(pawn);
    body().position = {0.0f, 0.0f, 15.0f, 1.0f};
    enemies.UpdateDistances(kOrigin); // the play task hands the player's place
    run(87, {6, 90, 100, 0, 0});
    ASSERT_TRUE(until(2)); // turning to an escape yaw
    EXPECT_EQ(ai->spreadFlag, 1);
    ASSERT_TRUE(until(4));
    EXPECT_EQ(ai->moving, 1);
    const float walked = std::hypot(ai->destination.x, ai->destination.z - 15.0f);
    EXPECT_GE(walked, 1.0f);
    EXPECT_LE(walked, 2.0f);
    for (CAIComponent* other : others) {
        delete other;
    }
}

} // namespace
