/*
 * Checks that XEL_ASSERT calls the installed handler when its condition fails, and that installing
 * null brings back the aborting default.
 */
#include "Xellib/Source/System/Assert.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

std::string g_report;

void throwingHandler(const char* condition, const char* message, const char*, int) {
    g_report = std::string(condition) + " | " + message;
    // Throwing leaves the failed assertion without ending the process.
    throw std::runtime_error(g_report);
}

TEST(Assert, AReplacedHandlerGetsTheConditionAndMessageOnlyWhenItFails) {
    Xellib::setAssertHandler(&throwingHandler);
    int index = 3;
    g_report.clear();
    XEL_ASSERT(index < 4, "index inside the table");
    EXPECT_TRUE(g_report.empty());
    EXPECT_THROW(XEL_ASSERT(index < 2, "index inside the table"), std::runtime_error);
    EXPECT_EQ(g_report, "index < 2 | index inside the table");
}

TEST(Assert, NullRestoresTheAbortingDefault) {
    // This style runs the test again in a fresh process, including the handler changes before the
    // death check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Xellib::setAssertHandler(&throwingHandler);
    EXPECT_EQ(Xellib::setAssertHandler(nullptr), &throwingHandler);
    EXPECT_DEATH(XEL_ASSERT(false, "bug"), "assertion failed: false \\(bug\\)");
}

} // namespace
