/*
 * Runs the AI frame by frame and checks what it steers: the left stick, the pawn's yaw, the
 * planned path and the facts about its target. The AI does not move the pawn by its stick alone;
 * walk() carries the stick over to the body, while frames() leaves the pawn standing and so makes
 * a walk look stuck. Some tests call the AI directly, others load a one- or two-record script
 * whose action starts the movement. The navigation mesh and the game object are locals published
 * through globals, which have to be reset afterwards.
 */
#include "Game/Context/GameCom.h"
#include "Game/Enemy/AIAngles.h"
#include "Pomlib/Navi/NavMeshList.h"
#include "SampleGame/Writers/NavMeshWriter.h"
#include "tests/Game/Enemy/AIStage.h"

#include <cmath>

namespace {

using namespace AITest;

class AIMovementTest : public AIStage {
protected:
    void SetUp() override {
        AIStage::SetUp();
        makeAi();
    }
    void TearDown() override {
        // The tests publish a local mesh list and leave the reset to this step, so that the next
        // test starts without a mesh.
        CNavMeshList::SetGlobal(nullptr);
        AIStage::TearDown();
    }
    // Walks the pawn along the stick as the character would: the stick magnitude in metres per frame.
    void walk(int count, float metresPerFrame = 0.5f) {
        for (int i = 0; i < count; ++i) {
            // The update comes first so that the step uses this frame's stick. Stick y is world z.
            ai->update(1.0f);
            const auto stick = ai->getLeftStick();
            body().position.x += stick.x * metresPerFrame;
            body().position.z += stick.y * metresPerFrame;
        }
    }
    // Height is left out because a walk is steered in the plane only; the point may lie above the
    // pawn.
    float horizontalGap(const Vector4& point) {
        return std::hypot(body().position.x - point.x, body().position.z - point.z);
    }
};

TEST_F(AIMovementTest, APointMoveEndsWithinAQuarterMetreAndSnapPlacesThePawn) {
    for (bool snap : {false, true}) {
        // Both passes start 5 m from the point (3 and 4 along the axes), so only the snap flag
        // differs. Without it the pawn stops short, somewhere within the quarter metre.
        body().position = {0.0f, 0.0f, 0.0f, 1.0f};
        const Vector4 point{3.0f, 2.0f, 4.0f, 1.0f};
        ai->MoveTo(point, 1.0f, snap);
        walk(30);
        EXPECT_EQ(ai->moving, 0) << snap;
        EXPECT_EQ(ai->moveMagnitude, 0.0f);
        EXPECT_LE(horizontalGap(point), 0.25f);
        if (snap) {
            EXPECT_EQ(body().position.x, 3.0f);
            EXPECT_EQ(body().position.z, 4.0f);
            EXPECT_EQ(body().position.y, 0.0f); // its own height
        } else {
            EXPECT_GT(horizontalGap(point), 0.0f);
        }
    }
}

TEST_F(AIMovementTest, AnUpdateAsksWhereItsPawnIsOnceWhileItOnlyTestsAndAgainAfterItsAction) {
    // The first record tests the own height four times and never starts; the second walks to a point
    // two metres ahead of the pawn (its action reads the own yaw and position itself).
    AIDataWriter writer;
    AIDataWriter::Behaviour asks = behaviour(1, 0);
    asks.start = {AIDataWriter::Condition{1}, AIDataWriter::Condition{1}, AIDataWriter::Condition{1},
                  AIDataWriter::Condition{1}};
    AIDataWriter::Behaviour walks = behaviour(2, 6);
    walks.parameters = {0, 200, 100, 0, 0};
    // The order matters: the failing record has to be tested before the one that starts, or its
    // four tests would not show in the counts.
    writer.behaviours = {asks, walks};
    script(writer);
    // record() binds a further handler beside the body's own, so the query is still answered while
    // it is counted.
    int& positions = record("GetTrans");
    int& yaws = record("GetRotate");
    body().position = {1.0f, 0.0f, 1.0f, 1.0f};
    body().rotation.y = 1.5707964f; // facing +x
    frames(1);
    EXPECT_EQ(positions, 3); // the tests once, the action, the walk after the action
    EXPECT_EQ(yaws, 1);
    // The 200 in the parameters is two metres: from x 1, facing +x, the destination is (3, 1).
    EXPECT_NEAR(ai->destination.x, 3.0f, 1e-5f);
    EXPECT_NEAR(ai->destination.z, 1.0f, 1e-5f);
    // Nothing is kept from one update to the next.
    body().position = {3.0f, 0.0f, 3.0f, 1.0f};
    frames(1);
    EXPECT_EQ(positions, 4);
    // From (3, 3) to (3, 1) the way is straight along -z, a yaw of 180 degrees. A position kept
    // from the last update, (1, 1), would have given 90.
    EXPECT_NEAR(ai->moveYaw, std::atan2(0.0f, -1.0f), 1e-5f); // from where it stands now
}

TEST_F(AIMovementTest, TheStickPointsAlongTheMoveYawAtTheMoveSpeed) {
    ai->MoveTo({0.0f, 0.0f, -5.0f, 1.0f}, 0.5f, false);
    frames(1);
    EXPECT_NEAR(ai->getLeftStick().x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ai->getLeftStick().y, -0.5f * CAIComponent::kStickScale);
    // No frame runs between this call and the check, so the stick must be released by the call
    // itself.
    ai->SetActiveAllowed(false); // an inactive AI lets go at once
    EXPECT_EQ(ai->getLeftStick().y, 0.0f);
}

TEST_F(AIMovementTest, TurnsNeverOvershootAndLandOnTheTargetYaw) {
    int& arm = record("UpdateAiArm");
    const struct {
        float from;
        std::int32_t to;
        std::int32_t speed;
        std::vector<float> yaws; // degrees after each frame
    } cases[] = {{0.0f, 100, 30, {30.0f, 60.0f, 90.0f, 100.0f, 100.0f}},
                 // the short way round, through 180 degrees
                 {170.0f, -170, 15, {185.0f, -170.0f, -170.0f}}};
    for (const auto& turn : cases) {
        // A fresh AI per case keeps the turn and script of the previous one out; makeAi does not
        // delete the old one.
        delete ai;
        makeAi();
        body().rotation.y = turn.from * 0.017453292f;
        AIDataWriter w;
        AIDataWriter::Behaviour face = behaviour(1, 9); // world yaw P0 at P1 degrees per frame
        face.parameters = {turn.to, turn.speed, 0, 0, 0};
        w.behaviours = {face};
        // Packs are stored under their name, so each case gets its own.
        script(w, turn.to > 0 ? "em_left" : "em_right");
        for (float expected : turn.yaws) {
            frames(1);
            EXPECT_NEAR(body().rotation.y, expected * 0.017453292f, 1e-5f) << turn.to;
        }
        // Compared without tolerance: the last step must set the target yaw, not add up to it.
        EXPECT_EQ(body().rotation.y, float(turn.to) * 0.017453292f); // exactly on it
        EXPECT_EQ(ai->turning, 0);
    }
    // The last frame of each case finds the turn finished and must send nothing: 30, 30, 30 and 10
    // degrees are four steps, 15 and 5 are two.
    EXPECT_EQ(arm, 4 + 2); // one per turning step
}

TEST_F(AIMovementTest, AStuckWalkPlansAPathFollowsItAndWalksTheLastLegInPointMode) {
    TestSupport::NavMeshWriter mesh;
    // Three squares in a row along z, from -1 to 5. The pawn stands in the first and the point at
    // z 4.5 lies in the last, so a path has to cross the middle one.
    const int start = mesh.square(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f);
    const int middle = mesh.square(-1.0f, 1.0f, 1.0f, 3.0f, 0.0f, 'J');
    const int end = mesh.square(-1.0f, 3.0f, 1.0f, 5.0f, 0.0f);
    mesh.linkBoth(start, middle, 1.0f);
    mesh.linkBoth(middle, end, 1.0f);
    const std::vector<std::uint8_t> blob = mesh.build();
    CNavMeshList list;
    list.LoadMesh(blob.data(), blob.size());
    CNavMeshList::SetGlobal(&list);
    int& jumps = record("StartJump");

    AIDataWriter w;
    AIDataWriter::Behaviour go = behaviour(1, 8); // to event point 5, with the history
    go.parameters = {5, 100, 0, 0, 0};
    w.behaviours = {go};
    const Vector4 point{0.0f, 0.0f, 4.5f, 1.0f};
    publishEventPoints({{5, point}});
    script(w);
    // frames() does not apply the stick, so all ten recorded positions are the same; the path is
    // planned in the update after that.
    frames(10); // the pawn does not move: stuck once the history holds 10 positions
    EXPECT_EQ(ai->moveMode, CAIComponent::kMovePoint);
    frames(1);
    EXPECT_EQ(ai->GetNavPath(), (std::vector<std::int32_t>{start, middle, end}));
    EXPECT_EQ(ai->moveMode, CAIComponent::kMovePath);
    frames(1); // steering to the middle polygon, a jump polygon
    EXPECT_EQ(jumps, 1);
    // The centre is at z 2; 0.2 m short of it already counts as reached. Only the last polygon is
    // left then, so the AI heads for the point itself.
    body().position = {0.0f, 0.0f, 1.8f, 1.0f}; // at the middle's centre
    frames(1);
    EXPECT_EQ(ai->moveMode, CAIComponent::kMovePoint);
    EXPECT_EQ(ai->historyInUse, 1);
    walk(20);
    EXPECT_EQ(ai->moving, 0);
    EXPECT_LE(horizontalGap(point), 0.25f);
}

TEST_F(AIMovementTest, AStuckWalkWithoutAMeshOrAShortPathKeepsWalkingStraight) {
    ai->MoveTo({0.0f, 0.0f, 9.0f, 1.0f}, 1.0f, false);
    // A direct MoveTo is used here in place of the scripted action, so the history is switched on
    // by hand; without it the AI would not notice that it is stuck.
    ai->historyInUse = 1;
    // Two frames more than the history holds, enough for the planning to have been tried.
    frames(12);
    EXPECT_EQ(ai->moveMode, CAIComponent::kMovePoint);
    EXPECT_TRUE(ai->GetNavPath().empty());

    TestSupport::NavMeshWriter mesh;
    const int here = mesh.square(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f);
    const int there = mesh.square(-1.0f, 1.0f, 1.0f, 3.0f, 0.0f);
    mesh.linkBoth(here, there, 1.0f);
    const std::vector<std::uint8_t> blob = mesh.build();
    CNavMeshList list;
    list.LoadMesh(blob.data(), blob.size());
    CNavMeshList::SetGlobal(&list);
    ai->MoveTo({0.0f, 0.0f, 2.0f, 1.0f}, 1.0f, false);
    frames(12);
    // The path is planned and kept, but with just the start and end polygons there is nothing
    // between to steer to, so the mode stays on the point.
    EXPECT_EQ(ai->GetNavPath().size(), 2u);
    EXPECT_EQ(ai->moveMode, CAIComponent::kMovePoint);
}

TEST_F(AIMovementTest, ATargetThatDiedIsReplacedInTheSameUpdate) {
    aimable(pawn, 1, 0);
    TPawn* first = addPawn({0.0f, 0.0f, 2.0f, 1.0f});
    TPawn* second = addPawn({0.0f, 0.0f, 6.0f, 1.0f});
    aimable(first, 0, 1);
    aimable(second, 0, 1);
    ai->SelectTarget();
    EXPECT_EQ(ai->GetTarget(), first); // the nearer
    EXPECT_EQ(ai->targetPosition.z, 2.0f);
    bodyOf(first).position.z = 3.0f;
    frames(1);
    EXPECT_EQ(ai->targetPosition.z, 3.0f); // facts refreshed every frame

    // A pawn tagged Dead stops answering the focus point query, which also keeps it from being
    // selected again.
    first->AddTag("Dead");
    frames(1);
    EXPECT_EQ(ai->GetTarget(), second);
    EXPECT_EQ(ai->targetPosition.z, 6.0f);
}

TEST_F(AIMovementTest, ThePlayerAsTargetAndItsFacts) {
    CGameCom game;
    CGameCom::SetGlobal(&game);
    ai->TargetPlayer();
    // The game object is published but its playerPawn is still null.
    EXPECT_EQ(ai->GetTarget(), nullptr); // no player yet
    TPawn* player = addPawn({1.0f, 0.0f, 4.0f, 1.0f});
    aimable(player, 0, 1);
    bodyOf(player).rotation.y = 0.5f;
    // The stand height differs from the pawn's own height of 0, so the check can tell the two
    // facts apart.
    player->Bind("GetLastStandPos", [](void* data) {
        *static_cast<Vector4*>(data) = {1.0f, -0.5f, 4.0f, 1.0f};
        return false;
    });
    // Says yes to "Down" alone, so the down and attacking facts must come out different.
    player->Bind("IsActionKind", [](void* data) {
        auto* block = static_cast<ActionKindBlock*>(data);
        *block->answer = std::string(*block->kind) == "Down" ? 1 : 0;
        return false;
    });
    player->Bind("GetNowMotionFrame", [](void* data) {
        *static_cast<float*>(data) = 12.0f;
        return false;
    });
    game.playerPawn = player;
    // No update runs before the checks: the action itself has to fill in the facts.
    ai->RunAction(3, {});
    EXPECT_EQ(ai->GetTarget(), player);
    EXPECT_EQ(ai->targetPosition.z, 4.0f);
    EXPECT_EQ(ai->targetStandPosition.y, -0.5f);
    EXPECT_EQ(ai->targetYawFact, 0.5f);
    EXPECT_EQ(ai->targetDown, 1);
    EXPECT_EQ(ai->targetAttacking, 0);
    EXPECT_EQ(ai->targetMotionFrame, 12.0f);

    send("StartTeleport"); // not a friend of the player: keeps it
    EXPECT_EQ(ai->GetTarget(), player);
    send("StartPlayerFriend");
    send("StartTeleport");
    EXPECT_EQ(ai->GetTarget(), nullptr);
    EXPECT_EQ(ai->targetDown, 0);
    EXPECT_EQ(ai->targetMotionFrame, 0.0f);
    // Takes the player again first, so that the empty target below is the work of action 2.
    ai->RunAction(3, {});
    ai->RunAction(2, {});
    EXPECT_EQ(ai->GetTarget(), nullptr);
    CGameCom::SetGlobal(nullptr);
}

TEST_F(AIMovementTest, TheCensusWeighsTheEmptierSectorsMore) {
    // With nobody counted the weights are all zero, not all equal to some base value.
    ai->CountCrowdDirections();
    EXPECT_EQ(ai->crowdWeights, (std::array<std::int32_t, 4>{}));
    std::vector<CAIComponent*> others;
    for (const Vector4& at : {Vector4{0.0f, 0.0f, 1.0f, 1.0f}, Vector4{0.2f, 0.0f, 2.0f, 1.0f},
                              Vector4{-1.5f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, -40.0f, 1.0f}}) {
        others.push_back(makeAi(registerEnemy(addPawn(at))));
    }
    addPawn({0.0f, 0.0f, -1.0f, 1.0f}); // not the manager's: not counted
    ai->CountCrowdDirections();
    // Three pawns count; the one 40 m behind is too far. Each sector gets ten for every counted
    // pawn outside it: two stand ahead, leaving 10, one stands towards -x, leaving 20, and the two
    // empty sectors get 30.
    EXPECT_EQ(ai->crowdWeights, (std::array<std::int32_t, 4>{10, 20, 30, 30}));
    for (CAIComponent* other : others) {
        delete other;
    }
}

TEST_F(AIMovementTest, CirclingReAimsEveryFrameInDirectionMode) {
    aimable(pawn, 1, 0);
    TPawn* enemy = addPawn({0.0f, 0.0f, 0.0f, 1.0f});
    aimable(enemy, 0, 1);
    body().position = {0.0f, 0.0f, -4.0f, 1.0f};
    int& lockon = record("StartLockon");
    AIDataWriter w;
    AIDataWriter::Behaviour circle = behaviour(1, 84);
    circle.parameters = {100, 0, 0, 0, 0};
    // The behaviour can't start before SelectTarget has run, which is why the frames come last.
    circle.start[0] = {10, 1}; // with a target
    w.behaviours = {circle};
    script(w);
    ai->SelectTarget();
    for (int i = 0; i < 100; ++i) {
        // Small steps keep the pawn near the circle, since each is straight and the aim is
        // corrected only once a frame.
        walk(1, 0.05f);
        EXPECT_EQ(ai->moveMode, CAIComponent::kMoveDirection);
        EXPECT_EQ(ai->moving, 1);
    }
    // The event belongs to the start of the action, not to the aiming repeated in each of the 100
    // frames.
    EXPECT_EQ(lockon, 1);
    // Still about four metres out, a good way round.
    EXPECT_NEAR(std::hypot(body().position.x, body().position.z), 4.0f, 0.5f);
    // At a radius of 4 m, an x beyond 2 means more than about 30 degrees round the enemy.
    EXPECT_GT(std::fabs(body().position.x), 2.0f);
}

} // namespace
