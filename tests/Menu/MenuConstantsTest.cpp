#include "Menu/MissionSelectJoints.h"

#include <gtest/gtest.h>

#include <cstring>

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

} // namespace
