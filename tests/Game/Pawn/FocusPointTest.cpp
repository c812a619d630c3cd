/*
 * Exercises the part that lets a pawn be picked as a target, driving it through events on a
 * private hub. A test builds the focus point on that hub, sends it group, health or state events,
 * then sends a query block that the part fills in place. Sending is synchronous, so the block can
 * be read as soon as the call returns. Group information has to arrive before the part answers.
 */
#include "Game/Pawn/FocusPoint.h"

#include "Game/Presentation/FloatAmount.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class FocusPointTest : public EngineTest::EngineFixture {
protected:
    // A query as selectors send it: defaults, valid cleared.
    FocusPointResult ask() {
        FocusPointResult result;
        // The part gives no negative score for the sizes used here, so finding -1 afterwards shows
        // that the block was left untouched.
        result.baseScore = -1.0f;
        hub.Send("GetFocusPointResult", &result);
        return result;
    }
    void join(std::uint32_t groups = 2) {
        GroupeInfo info;
        info.groupeMask = groups;
        info.attackGroupeMask = 5;
        info.friendlyFire = 1;
        hub.Send("UpdateGroupe", &info);
    }

    CEvent hub;
};

TEST_F(FocusPointTest, BaseScoreGrowsWithSizeUpToOne) {
    struct Case {
        float size;
        float score;
    };
    // The scores fit size / 10 capped at 1: 4 gives 0.4, while 25 would give 2.5 and is cut to 1.
    for (const Case& c : {Case{25.0f, 1.0f}, Case{4.0f, 0.4f}, Case{0.0f, 0.0f}}) {
        TFocusPoint focus(&hub, "Focus", CFocusPointSetting{c.size});
        EXPECT_FLOAT_EQ(focus.GetResult().baseScore, c.score) << c.size;
    }
}

TEST_F(FocusPointTest, AnswersWithGroupsHealthAndPlacement) {
    TFocusPoint focus(&hub, "Focus", CFocusPointSetting{4.0f});
    join();
    CFloatAmount health;
    health.SetMax(120.0f);
    health.Set(30.0f, true, false);
    hub.Send("UpdateHealth", &health);
    hub.Send("StartAir", nullptr);
    focus.GetComponent()->setLocalPosition(Xellib::Vector4{1.0f, 2.0f, 3.0f, 1.0f});

    const FocusPointResult result = ask();
    EXPECT_EQ(result.valid, 1);
    EXPECT_EQ(result.groupeMask, 2u);
    EXPECT_EQ(result.attackGroupeMask, 5u);
    EXPECT_EQ(result.friendlyFire, 1);
    EXPECT_FLOAT_EQ(result.healthRate, 0.25f);
    EXPECT_FLOAT_EQ(result.baseScore, 0.4f);
    EXPECT_EQ(result.onGround, 0);
    EXPECT_EQ(result.component, focus.GetComponent());
    EXPECT_EQ(result.pawnHub, &hub);
    EXPECT_FLOAT_EQ(result.position.x, 1.0f);
    EXPECT_FLOAT_EQ(result.position.z, 3.0f);
    // The direction is flattened onto the ground plane and still has unit length, hence the zero
    // y.
    EXPECT_FLOAT_EQ(std::hypot(result.forward.x, result.forward.z), 1.0f);
    EXPECT_EQ(result.forward.y, 0.0f);
}

TEST_F(FocusPointTest, AFlatForwardAxisGivesNoDirectionRatherThanNaN) {
    TFocusPoint focus(&hub, "Focus", CFocusPointSetting{4.0f});
    join();
    // A zero z scale shrinks the forward axis to length 0, where normalising would divide 0 by 0.
    focus.GetComponent()->setLocalScale(Xellib::Vector4{1.0f, 1.0f, 0.0f, 1.0f});
    const FocusPointResult result = ask();
    ASSERT_EQ(result.valid, 1);
    EXPECT_EQ(result.forward.x, 0.0f);
    EXPECT_EQ(result.forward.z, 0.0f);
    EXPECT_FALSE(std::isnan(result.forward.w));
}

TEST_F(FocusPointTest, NoAnswerWhileThePawnCannotBeAimedAt) {
    TFocusPoint focus(&hub, "Focus", CFocusPointSetting{4.0f});
    // No group yet.
    EXPECT_EQ(ask().valid, 0);
    EXPECT_EQ(ask().baseScore, -1.0f);
    join();
    struct Case {
        const char* on;
        const char* off;
    };
    // Each pair blocks and then restores the answer, so the next pair starts from a pawn that can
    // be aimed at.
    for (const Case& c : {Case{"Dead", "Revive"}, Case{"StartCoolFinishDamage", "EndCoolFinishDamage"}}) {
        hub.Send(c.on, nullptr);
        EXPECT_EQ(ask().valid, 0) << c.on;
        hub.Send(c.off, nullptr);
        EXPECT_EQ(ask().valid, 1) << c.off;
    }
    focus.GetComponent()->setActive(false);
    EXPECT_EQ(ask().valid, 0);
}

} // namespace
