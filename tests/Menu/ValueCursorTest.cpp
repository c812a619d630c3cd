/*
 * Checks how a bounded integer cursor steps under its two bound modes, wrap and clamp, and when it
 * reports a change. A step forms a candidate value, fits it to the inclusive bounds and calls back
 * only if the result differs from the old value. The tests collect those callbacks in a list, so a
 * missing or an extra call shows up as well as a wrong value.
 */
#include "Menu/ValueCursor.h"
#include "Menu/StoryMenu.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace {

struct Heard {
    std::vector<std::pair<std::int32_t, void*>> calls;
};

// Writes the fields directly, so no callback fires and the value may start outside its bounds, as
// the -5 case needs. The callback keeps a reference to heard, which must outlive the cursor.
CValueCursor cursorOf(std::int32_t value, std::int32_t lower, std::int32_t upper, std::int32_t mode,
                      Heard& heard) {
    CValueCursor cursor;
    cursor.value = value;
    cursor.lowerBound = lower;
    cursor.upperBound = upper;
    cursor.boundMode = mode;
    cursor.owner = &heard;
    cursor.onChange = [&heard](std::int32_t v, void* owner) { heard.calls.emplace_back(v, owner); };
    return cursor;
}

TEST(ValueCursor, ADefaultCursorWrapsAtZeroAndIgnoresChanges) {
    CValueCursor cursor;
    EXPECT_EQ(cursor.value, 0);
    EXPECT_EQ(cursor.lowerBound, 0);
    EXPECT_EQ(cursor.upperBound, 0);
    EXPECT_EQ(cursor.boundMode, CValueCursor::kWrap);
    EXPECT_EQ(cursor.owner, nullptr);
    // With the default range 0..0 the step would be absorbed and the callback not reached, so the
    // range is widened first.
    cursor.upperBound = 1;
    cursor.StepUp();
    EXPECT_EQ(cursor.value, 1) << "the do-nothing callback is callable";
}

TEST(ValueCursor, WrapSendsAnyCandidateOutsideTheRangeToTheOppositeEnd) {
    struct Case {
        std::int32_t from;
        std::int32_t delta;
        std::int32_t to;
    };
    // The range is 0..2: 1 + 5 = 6 lies above it and gives 0, 1 - 3 = -2 lies below and gives 2.
    // The INT_MAX and INT_MIN sums do not fit in 32 bits, yet must still count as above and below.
    for (const Case& c : {Case{1, 5, 0}, Case{1, -3, 2}, Case{2, 1, 0}, Case{0, -1, 2}, Case{1, 1, 2},
                          Case{1, INT_MAX, 0}, Case{-5, INT_MIN, 2}}) {
        Heard heard;
        CValueCursor cursor = cursorOf(c.from, 0, 2, CValueCursor::kWrap, heard);
        cursor.StepBy(c.delta);
        EXPECT_EQ(cursor.value, c.to) << c.from << " by " << c.delta;
        ASSERT_EQ(heard.calls.size(), 1u);
        EXPECT_EQ(heard.calls[0], std::make_pair(c.to, static_cast<void*>(&heard)));
    }
    Heard heard;
    CValueCursor cursor = cursorOf(1, 0, 2, CValueCursor::kWrap, heard);
    EXPECT_EQ(cursor.StepUp(), 1) << "StepUp answers the value before the step";
    EXPECT_EQ(cursor.value, 2);
    EXPECT_EQ(&cursor.StepDown(), &cursor);

    cursor.lowerBound = 0;
    cursor.upperBound = 4;
    // A modular wrap over the five values 0..4 would turn 7 into 2.
    EXPECT_EQ(cursor.Adjust(7, CValueCursor::kWrap), 0) << "not modular";
    EXPECT_EQ(cursor.Adjust(7, CValueCursor::kClamp), 4);
    for (const std::int32_t bound : {0, 4}) {
        EXPECT_EQ(cursor.Adjust(bound, CValueCursor::kWrap), bound);
        EXPECT_EQ(cursor.Adjust(bound, CValueCursor::kClamp), bound);
    }
}

TEST(ValueCursor, AStepTheBoundsAbsorbNeitherChangesNorCallsBack) {
    Heard heard;
    // The candidate 4 is clamped back to 3, which equals the old value, so there is no call.
    CValueCursor clamp = cursorOf(3, 0, 3, CValueCursor::kClamp, heard);
    EXPECT_EQ(clamp.StepUp(), 3);
    EXPECT_EQ(clamp.value, 3);
    EXPECT_TRUE(heard.calls.empty());
    clamp.StepDown();
    EXPECT_EQ(heard.calls, (std::vector<std::pair<std::int32_t, void*>>{{2, &heard}}));

    for (const std::int32_t mode : {CValueCursor::kClamp, CValueCursor::kWrap}) {
        Heard flatHeard;
        CValueCursor flat = cursorOf(2, 2, 2, mode, flatHeard);
        flat.StepUp();
        flat.StepDown();
        flat.StepBy(-5);
        EXPECT_EQ(flat.value, 2);
        EXPECT_EQ(flat.Adjust(-5, mode), 2);
        EXPECT_TRUE(flatHeard.calls.empty()) << mode;
    }
}

TEST(ValueCursor, EmptyRangesGiveTheLowerBound) {
    // Nothing open: bounds 1..0 for difficulties, 0..-1 for entries.
    Heard heard;
    for (const std::int32_t mode : {CValueCursor::kClamp, CValueCursor::kWrap}) {
        CValueCursor cursor = cursorOf(0, 1, 0, mode, heard);
        // With the upper bound below the lower one, a plain wrap would send -5 to the upper end,
        // 0. The lower bound wins instead.
        EXPECT_EQ(cursor.Adjust(5, mode), 1);
        EXPECT_EQ(cursor.Adjust(-5, mode), 1);
        cursor.lowerBound = 0;
        cursor.upperBound = -1;
        cursor.value = 0;
        cursor.StepUp();
        cursor.StepDown();
        EXPECT_EQ(cursor.value, 0);
    }
    EXPECT_TRUE(heard.calls.empty());
    // Clamping to the lower bound first and the upper one second would give 1 here, so the order
    // of the two limits matters.
    EXPECT_EQ(ClampValue(3, 4, 1), 4);
    EXPECT_EQ(WrapValue(3, 4, 1), 4);
}

TEST(ValueCursor, TheStoryItemCursorWrapsOverItsThreeItems) {
    CValueCursor& cursor = StoryItemCursor();
    EXPECT_EQ(cursor.value, 0);
    EXPECT_EQ(cursor.lowerBound, 0);
    EXPECT_EQ(cursor.upperBound, 2);
    EXPECT_EQ(cursor.boundMode, CValueCursor::kWrap);
    EXPECT_EQ(cursor.owner, nullptr);
    // The cursor is returned by reference, so its value outlasts the call. Stepping down to 2 and
    // up again leaves it at 0, as it was found.
    cursor.StepDown();
    EXPECT_EQ(cursor.value, 2);
    cursor.StepUp();
    EXPECT_EQ(cursor.value, 0);
}

} // namespace
