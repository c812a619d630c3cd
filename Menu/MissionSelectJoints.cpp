#include "Menu/MissionSelectJoints.h"

const std::array<MissionSelectJoint, 6> MissionSelectJoints = {{
    {"j_mission_00", 1.5f, 1.5f},
    {"j_mission_01", 1.0f, 1.0f},
    {"j_mission_02", 0.68f, 0.68f},
    {"j_mission_03", 0.5f, 0.5f},
    {"j_mission_L", 2.0f, 2.0f},
    {"j_mission_R", 0.3f, 0.3f},
}};
