/*
 * Checks a clamped amount that reports changes and reached limits as events on its owner's hub.
 * The arguments of Set are the new value, whether to force it when nothing changes, and whether to
 * send events; it returns whether the set was accepted. A listener below the hub records the names
 * it hears, in order. Limit events can also work the other way and drive the amount to its limit.
 */
#include "Game/Presentation/FloatAmount.h"

#include "Xellib/Source/System/Event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A gauge in [0, 1] at 0.5 on a hub that records what it hears.
class FloatAmountTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Events sent on the hub also reach its children, so the listener hears them without being
        // the owner.
        _hub.AddChild(&_listener);
        for (const char* name : {"Changed", "MaxChanged", "AtMin", "AtMax"}) {
            _listener.Bind(name, [this, name](void*) {
                heard.emplace_back(name);
                return false;
            });
        }
        amount.owner = &_hub;
        amount.changedEvent = "Changed";
        amount.maxChangedEvent = "MaxChanged";
        // The maximum comes before the value, because Set clamps into the limits known at that
        // moment.
        amount.SetMax(1.0f);
        amount.Set(0.5f, false, false);
        amount.SetReachedMinEvent("AtMin", false);
        amount.SetReachedMaxEvent("AtMax", false);
        // Drops whatever the setup itself sent, so that tests start from an empty record.
        heard.clear();
    }

    CEvent _hub;
    CEvent _listener;
    CFloatAmount amount;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

TEST_F(FloatAmountTest, ReportsChangesAndReachedLimitsOnlyWhenCrossed) {
    EXPECT_TRUE(amount.Set(1.0f, false, true));
    EXPECT_EQ(heard, (Heard{"Changed", "AtMax"}));
    heard.clear();
    // The amount already stands at 1, so an unforced set is refused without an event. A forced one
    // is accepted and sends Changed, but not AtMax, because the limit was not crossed again.
    EXPECT_FALSE(amount.Set(1.0f, false, true));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(amount.Set(1.0f, true, true));
    EXPECT_EQ(heard, (Heard{"Changed"}));
    heard.clear();
    EXPECT_TRUE(amount.Set(0.0f, false, true));
    EXPECT_EQ(heard, (Heard{"Changed", "AtMin"}));
    heard.clear();
    EXPECT_TRUE(amount.Set(0.0f, true, true));
    EXPECT_EQ(heard, (Heard{"Changed"}));
    heard.clear();
    EXPECT_TRUE(amount.Set(0.25f, false, false));
    EXPECT_EQ(amount.value, 0.25f);
    EXPECT_TRUE(heard.empty());
}

TEST_F(FloatAmountTest, ClampsIntoItsLimitsAndNaNEndsAtTheMaximum) {
    struct Case {
        float in;
        float stored;
    } cases[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {NAN, 1.0f}, {0.75f, 0.75f}};
    for (const Case& c : cases) {
        // Forced, so that each case is stored whatever the case before left behind.
        amount.Set(c.in, true, false);
        EXPECT_EQ(amount.value, c.stored) << c.in;
    }
}

TEST_F(FloatAmountTest, LockedRefusesEvenForcedSets) {
    amount.locked = true;
    EXPECT_FALSE(amount.Set(0.9f, true, true));
    EXPECT_EQ(amount.value, 0.5f);
    EXPECT_TRUE(heard.empty());
}

TEST_F(FloatAmountTest, ZeroMaximumGivesZeroRateAndReportsTheNewMaximum) {
    // SetMax switches the limits back on, as the check two lines further down shows.
    amount.limited = false;
    amount.SetMax(0.0f);
    EXPECT_EQ(amount.invMax, 0.0f);
    EXPECT_TRUE(amount.limited);
    EXPECT_EQ(amount.value, 0.5f); // the next Set clamps
    EXPECT_EQ(heard, (Heard{"MaxChanged"}));
    // The inverse of 1e-39 would be 1e39, beyond the largest float of about 3.4e38, so such a tiny
    // maximum is treated like zero.
    amount.SetMax(1e-39f);
    EXPECT_EQ(amount.invMax, 0.0f);
    amount.SetMax(4.0f);
    // The value is still 0.5, so the rate is 0.5 / 4 = 0.125.
    EXPECT_EQ(amount.Rate(), 0.125f);
}

TEST_F(FloatAmountTest, SubscribedLimitEventDrivesToTheLimitWithoutEcho) {
    amount.SetReachedMaxEvent("AtMax", true);
    _hub.Send("AtMax", nullptr);
    EXPECT_EQ(amount.value, 1.0f);
    EXPECT_EQ(heard, (Heard{"AtMax", "Changed"})); // the send itself, then only the change
    heard.clear();
    amount.SetReachedMinEvent("AtMin", true);
    _hub.Send("AtMin", nullptr);
    EXPECT_EQ(amount.value, 0.0f);
    EXPECT_EQ(heard, (Heard{"AtMin", "Changed"}));
    heard.clear();
    amount.ClearReachedMaxEvent();
    _hub.Send("AtMax", nullptr);
    EXPECT_EQ(amount.value, 0.0f); // no longer obeyed
    amount.Set(1.0f, false, true);
    // AtMax here is the test's own send. Reaching the maximum adds only Changed, so clearing the
    // event stops the amount from sending it as well as from obeying it.
    EXPECT_EQ(heard, (Heard{"AtMax", "Changed"}));
}

TEST(FloatAmount, WithoutOwnerNeverSends) {
    CFloatAmount amount;
    amount.SetReachedMaxEvent("AtMax", true); // no hub to obey it on
    amount.SetMax(2.0f);
    EXPECT_TRUE(amount.Set(2.0f, false, true));
    EXPECT_EQ(amount.value, 2.0f);
}

} // namespace
