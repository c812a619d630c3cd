/*
 * Checks that alert text is composed only for registered codes, and that a code must match in
 * full.
 */
#include "Runtime/Private/System/EngineAlert.h"

#include <gtest/gtest.h>

#include "Xellib/Source/DevTool/DebugScreenLog.h"

namespace {

TEST(EngineAlert, ComposesOnlyRegisteredCodes) {
    // This has to run before registerAlertCodes, which also brings the debug screen log into
    // being. Both states are checked in one test so that their order is fixed.
    EXPECT_FALSE(XelEngine::composeEngineAlert("unimplemented", "m").has_value()) << "nothing registered yet";
    EXPECT_EQ(Xellib::DebugScreenLog::getInstance(), nullptr);

    XelEngine::registerAlertCodes();
    EXPECT_NE(Xellib::DebugScreenLog::getInstance(), nullptr);
    for (const char* code : {"editor", "old_virsion", "action_not_find", "syntax_error", "unimplemented"})
        EXPECT_EQ(XelEngine::composeEngineAlert(code, "m"), std::string("ENGINE_ALERT[") + code + "] : m");
    // Whole-text comparison only.
    for (const char* code : {"old_virsion_data", "event_syntax_error", "editor ", ""})
        EXPECT_FALSE(XelEngine::composeEngineAlert(code, "m").has_value()) << code;
    XelEngine::engineAlert("editor", "m"); // composed and dropped
}

} // namespace
