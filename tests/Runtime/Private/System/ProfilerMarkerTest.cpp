/*
 * Checks that registering the profiler markers passes only the switched-on ones to the performance
 * meter, and that begin and end calls for the others leave no trace there.
 */
#include "Runtime/Private/System/ProfilerMarker.h"

#include <gtest/gtest.h>

#include "Xellib/Source/DevTool/PerformanceTotal.h"

namespace {

TEST(ProfilerMarker, OnlySwitchedOnMarksReachTheMeter) {
    // The trailing blank is part of the name, so both spellings are looked up below.
    EXPECT_STREQ(XelEngine::kProfilerMarkers[0].name, "E_model ");
    EXPECT_STREQ(XelEngine::kProfilerMarkers[3].name, "E_update ");
    XelEngine::registerProfilerMarkers();
    PerformanceTotal& meter = PerformanceTotal::getInstance();
    EXPECT_TRUE(meter.hasMarker("E_motion"));
    EXPECT_TRUE(meter.hasMarker("E_colMove"));
    for (const char* off : {"E_model ", "E_matrix", "E_update ", "E_model"})
        EXPECT_FALSE(meter.hasMarker(off)) << off;

    XelEngine::beginProfilerMarker(XelEngine::kPhaseMotion);
    XelEngine::beginProfilerMarker(XelEngine::kPhaseModel);
    XelEngine::endProfilerMarker(XelEngine::kPhaseModel);
    XelEngine::endProfilerMarker(XelEngine::kPhaseMotion);
    // An index outside the marker table is ignored.
    XelEngine::endProfilerMarker(99);
    EXPECT_GT(meter.markerCpuMilliseconds("E_motion"), 0.0f);
    EXPECT_FALSE(meter.hasMarker("E_model "));
}

} // namespace
