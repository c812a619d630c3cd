/*
 * Checks that UI shader constant ids equal the hashes of their names, and that Color matches the
 * id in ScreenMeshConstants.
 */
#include "Ui/UiShaderConstants.h"

#include <gtest/gtest.h>

#include "Game/Presentation/BloodSettings.h"
#include "Xellib/Source/System/HashName.h"

namespace {

TEST(UiShaderConstants, HashTheirNamesLikeEveryOtherModule) {
    EXPECT_EQ(UiBaseConstants::UvOffset, Xellib::hashName("UvOffset"));
    EXPECT_EQ(UiBaseConstants::Color, Xellib::hashName("Color"));
    EXPECT_EQ(UiBaseConstants::Color, ScreenMeshConstants::Color);
}

} // namespace
