#include "Common/WrapAngle.h"

#include <gtest/gtest.h>

namespace {

TEST(WrapAngle, FoldsIntoMinusPiToPi) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {{4.0f, -2.2831855f}, {-4.0f, 2.2831855f}, {3.0f, 3.0f},
                          {0.0f, 0.0f},        {7.0f, 0.7168145f},  {-10.0f, 2.5663706f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(wrapAngle(c.in), c.out, 1e-5f) << c.in;
    }
}

} // namespace
