#pragma once

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <string>
#include <vector>

// A cutscene request of the stage: the cutscene's name, where it plays, the events posted to the play
// task at its start and end, and its three flags. Update thread.
struct CDemoRequest {
    std::string name;
    Xellib::Matrix44 transform = Xellib::Matrix44::identity();
    std::int32_t startEvent = -1;
    std::int32_t endEvent = -1;
    std::uint8_t fadeFlag = 1;
    std::uint8_t scriptFlag = 1;
    std::uint8_t stopFlow = 1;
};

// Least form: the in-stage theater's queue of cutscene requests; playing them comes with the
// cutscenes. Update thread.
class TDemoTheater : public CTask {
public:
    std::int32_t first() override { return Running; }
    std::vector<CDemoRequest> requests;
};
