#include "Xellib/Source/System/TimerDeltaTime.h"

#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerDeltaTime, FollowsTheFrameStepOnlyWithFocusAndNoOverlay) {
    Xellib::SwapChainVideo* chain = Xellib::Hardware::getInstance()->getSwapChain();
    const bool focus = chain->hasFocus();
    chain->setFocus(true);
    Xellib::setOverlayState(false);
    EXPECT_EQ(GetTimerDeltaTime(), chain->getFrameStep());
    Xellib::setOverlayState(true);
    EXPECT_EQ(GetTimerDeltaTime(), 0.0f);
    Xellib::setOverlayState(false);
    chain->setFocus(false);
    EXPECT_EQ(GetTimerDeltaTime(), 0.0f);
    chain->setFocus(focus);
}

} // namespace
