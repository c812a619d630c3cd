#include "Game/Pawn/PawnMove.h"

#include "Game/Player/PlayerPosition.h"
#include "tests/Game/Pawn/PawnPartFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Xellib::Vector4;

class PawnMoveTest : public PawnPartTest::PawnPartFixture {
protected:
    void SetUp() override {
        PawnPartFixture::SetUp();
        body();
    }
    void updates(Xellib::Task* task, int count) {
        for (int i = 0; i < count; ++i) {
            task->update();
        }
    }
};

TEST_F(PawnMoveTest, FloatingRisesHalfAUnitOverThreeSecondsThenOnlyBobsAndSpins) {
    pawn->SetTrans(Vector4{2.0f, 1.0f, 0.0f, 1.0f});
    TPawnFloating* floating = CreatePawnFloating(pawn);
    EXPECT_EQ(pawn->firstChild()->nextSibling(), floating);
    EXPECT_EQ(floating->priority(), 16);

    updates(floating, 1);
    EXPECT_NEAR(pawn->GetRotateY(), 2.0f * std::numbers::pi_v<float> / 500.0f, 1e-6f);
    // Four seconds: the whole rise, and the bob back at its middle (sin of pi).
    updates(floating, 239);
    EXPECT_NEAR(pawn->GetTrans().y, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(pawn->GetTrans().x, 2.0f);
    // Six seconds: the bob at its lowest, the rise unchanged.
    updates(floating, 120);
    EXPECT_NEAR(pawn->GetTrans().y, 1.5f - 0.04f, 1e-4f);
    // 360 of the 500 steps of a turn, wrapped into one half turn of zero.
    EXPECT_NEAR(pawn->GetRotateY(), 360.0f * 0.012566372f - 2.0f * std::numbers::pi_v<float>, 1e-3f);
    updates(floating, 140);
    EXPECT_NEAR(pawn->GetRotateY(), 0.0f, 1e-3f);
}

TEST_F(PawnMoveTest, NothingMovesOrTurnsWhileTheWorldIsStopped) {
    pawn->SetTrans(Vector4{0.0f, 1.0f, 0.0f, 1.0f});
    TPawnFloating* floating = CreatePawnFloating(pawn);
    TPawnFollowPlayer* follower = CreatePawnFollowPlayer(pawn);
    CurrentPlayerPosition() = Vector4{0.0f, 0.0f, 10.0f, 1.0f};
    stopWorld(true);
    updates(floating, 60);
    updates(follower, 60);
    EXPECT_FLOAT_EQ(pawn->GetTrans().y, 1.0f);
    EXPECT_FLOAT_EQ(pawn->GetTrans().z, 0.0f);
    EXPECT_FLOAT_EQ(pawn->GetRotateY(), 0.0f);
    stopWorld(false);
    // The follower's clock stood still: its first moving step is its first second's first step.
    updates(follower, 1);
    EXPECT_NEAR(pawn->GetTrans().z, 0.5f / 60.0f, 1e-6f);
}

TEST_F(PawnMoveTest, FollowerSpeedsUpAndLandsExactlyOnThePointAboveThePlayer) {
    CurrentPlayerPosition() = Vector4{0.0f, 0.0f, 10.0f, 1.0f};
    pawn->SetTrans(Vector4{0.0f, 1.0f, 0.0f, 1.0f});
    TPawnFollowPlayer* follower = CreatePawnFollowPlayer(pawn);
    updates(follower, 29);
    const float before = pawn->GetTrans().z;
    // Half a second in: a quarter unit a step.
    updates(follower, 1);
    EXPECT_NEAR(pawn->GetTrans().z - before, 0.25f, 1e-5f);
    updates(follower, 60);
    const Vector4 at = pawn->GetTrans();
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 1.0f);
    EXPECT_EQ(at.z, 10.0f);
    updates(follower, 5);
    EXPECT_EQ(pawn->GetTrans().z, 10.0f);
}

TEST_F(PawnMoveTest, BeforeAnyPlayerTheFollowerHeadsForTheOriginOneUnitUp) {
    pawn->SetTrans(Vector4{0.0f, 5.0f, 0.0f, 1.0f});
    CreatePawnFollowPlayer(pawn);
    frames(120);
    EXPECT_EQ(pawn->GetTrans().y, 1.0f);
    EXPECT_EQ(pawn->GetTrans().x, 0.0f);
}

TEST_F(PawnMoveTest, MovePawnUpAddsToTheHeight) {
    pawn->SetTrans(Vector4{1.0f, 2.0f, 3.0f, 1.0f});
    TPawnFloating* floating = CreatePawnFloating(pawn);
    MovePawnUp(floating, 0.25f);
    EXPECT_FLOAT_EQ(pawn->GetTrans().y, 2.25f);
    EXPECT_FLOAT_EQ(pawn->GetTrans().x, 1.0f);
}

} // namespace
