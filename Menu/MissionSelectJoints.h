#pragma once

#include <array>
#include <cstddef>

// A joint of the mission-select screen and the scale of the element placed on it.
struct MissionSelectJoint {
    char name[64];
    float horizontalScale;
    float verticalScale;
};

static_assert(sizeof(MissionSelectJoint) == 72);

extern const std::array<MissionSelectJoint, 6> MissionSelectJoints;
