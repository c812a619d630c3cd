/*
 * Checks the talk window's joint names, animation hashes and portrait cross-fade without building
 * a HUD.
 */
#include "Ui/Action/TalkWinUi.h"

#include <gtest/gtest.h>

namespace {

TEST(TalkWinUi, NamesAndCrossFade) {
    EXPECT_TRUE(CTalkWinUi::FaceEko == "face_eko");
    EXPECT_TRUE(CTalkWinUi::FaceVenn == "face_venn");
    EXPECT_EQ(CTalkWinUi::AnimationIn.GetHash(), Xellib::hashName("in"));
    EXPECT_EQ(CTalkWinUi::AnimationOut.GetHash(), Xellib::hashName("out"));
    // The blend runs from -0.1 to 1.1, so both opacities must stay clamped and sum to 1 beyond
    // either end.
    for (int step = -2; step <= 22; ++step) {
        const float blend = static_cast<float>(step) / 20.0f;
        const auto [venn, eko] = CTalkWinUi::FaceOpacities(blend);
        EXPECT_FLOAT_EQ(venn + eko, 1.0f) << blend;
        EXPECT_GE(venn, 0.0f);
        EXPECT_LE(venn, 1.0f);
    }
    EXPECT_EQ(CTalkWinUi::FaceOpacities(0.25f).first, 0.25f);
}

} // namespace
