#include "Runtime/Private/System/UpdatePhaseMarks.h"

#include <gtest/gtest.h>

#include "Xellib/Source/DevTool/PerformanceTotal.h"

namespace {

TEST(UpdatePhaseMarks, OnlySwitchedOnMarksReachTheMeter) {
    EXPECT_STREQ(XelEngine::kUpdatePhaseMarks[0].name, "E_model ");
    EXPECT_STREQ(XelEngine::kUpdatePhaseMarks[3].name, "E_update ");
    XelEngine::registerUpdatePhaseMarks();
    PerformanceTotal& meter = PerformanceTotal::getInstance();
    EXPECT_TRUE(meter.hasMarker("E_motion"));
    EXPECT_TRUE(meter.hasMarker("E_colMove"));
    for (const char* off : {"E_model ", "E_matrix", "E_update ", "E_model"})
        EXPECT_FALSE(meter.hasMarker(off)) << off;

    XelEngine::beginUpdatePhaseMark(XelEngine::kPhaseMotion);
    XelEngine::beginUpdatePhaseMark(XelEngine::kPhaseModel);
    XelEngine::endUpdatePhaseMark(XelEngine::kPhaseModel);
    XelEngine::endUpdatePhaseMark(XelEngine::kPhaseMotion);
    XelEngine::endUpdatePhaseMark(99);
    EXPECT_GT(meter.markerCpuMilliseconds("E_motion"), 0.0f);
    EXPECT_FALSE(meter.hasMarker("E_model "));
}

} // namespace
