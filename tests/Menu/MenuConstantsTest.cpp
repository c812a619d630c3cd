#include "Menu/MenuValueCursor.h"
#include "Menu/MissionSelectJoints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(MissionSelectJoints, SixJointsWithTheirScales) {
    const struct {
        const char* name;
        float scale;
    } rows[] = {{"j_mission_00", 1.5f}, {"j_mission_01", 1.0f}, {"j_mission_02", 0.68f},
                {"j_mission_03", 0.5f}, {"j_mission_L", 2.0f},  {"j_mission_R", 0.3f}};
    ASSERT_EQ(MissionSelectJoints.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const MissionSelectJoint& joint = MissionSelectJoints[i];
        EXPECT_STREQ(joint.name, rows[i].name);
        for (std::size_t b = std::strlen(rows[i].name); b < 64; ++b) {
            EXPECT_EQ(joint.name[b], 0); // zero-padded field
        }
        EXPECT_EQ(joint.horizontalScale, rows[i].scale);
        EXPECT_EQ(joint.verticalScale, rows[i].scale);
    }
}

struct Heard {
    std::vector<std::int32_t> values;
};

void record(std::int32_t value, void* context) {
    static_cast<Heard*>(context)->values.push_back(value);
}

TEST(MenuValueCursor, StoryModeCursorWraps) {
    MenuValueCursor& cursor = StoryModeCursor();
    EXPECT_EQ(cursor.value, 0);
    EXPECT_EQ(cursor.minimum, 0);
    EXPECT_EQ(cursor.maximum, 2);
    EXPECT_EQ(cursor.mode, 1);
    EXPECT_NE(cursor.onChange, nullptr);
    EXPECT_EQ(cursor.context, nullptr);

    const MenuValueCursor saved = cursor;
    cursor.StepDown();
    EXPECT_EQ(cursor.value, 2);
    cursor.StepUp();
    EXPECT_EQ(cursor.value, 0);
    cursor = saved;
}

TEST(MenuValueCursor, ClampsAndCallsBackOnlyOnChange) {
    Heard heard;
    MenuValueCursor cursor{1, 0, 3, MenuValueCursor::kClamp, &record, &heard};
    cursor.StepBy(5);
    cursor.StepUp();
    cursor.StepBy(-10);
    EXPECT_EQ(heard.values, (std::vector<std::int32_t>{3, 0}));

    MenuValueCursor flat{4, 2, 2, MenuValueCursor::kWrap, &record, &heard};
    flat.StepUp();
    EXPECT_EQ(flat.value, 2);
    flat.StepUp();
    EXPECT_EQ(heard.values.size(), 3u);

    MenuValueCursor big{0, 0, 2, MenuValueCursor::kClamp, nullptr, nullptr};
    big.StepBy(INT32_MAX);
    EXPECT_EQ(big.value, 2);
}

} // namespace
