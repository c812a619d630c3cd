#include <gtest/gtest.h>

#include "tests/support/ResetEnvironment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The listener list owns it.
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestSupport::ResetEnvironment());
    return RUN_ALL_TESTS();
}
