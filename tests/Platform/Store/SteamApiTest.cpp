#include "Platform/Store/SteamApi.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Store/Testing.h"

namespace {

namespace T = Platform::Store::Testing;

class OverlayProbe final : public CCallbackBase {
public:
    void Run(void* param, bool, SteamAPICall_t) override { Run(param); }
    void Run(void* param) override { seen.push_back(static_cast<GameOverlayActivated_t*>(param)->m_bActive); }
    int GetCallbackSizeBytes() override { return sizeof(GameOverlayActivated_t); }
    std::vector<int> seen;
};

TEST(SteamApi, PumpDeliversQueuedNotificationsWhileRunning) {
    T::reset();
    OverlayProbe probe;
    SteamAPI_RegisterCallback(&probe, GameOverlayActivated_t::k_iCallback);
    EXPECT_EQ(probe.m_iCallback, 331);
    EXPECT_EQ(SteamApps(), nullptr);

    T::setOverlay(true);
    SteamAPI_RunCallbacks(); // not started: nothing delivered yet
    EXPECT_TRUE(probe.seen.empty());
    ASSERT_TRUE(SteamAPI_Init());
    T::queueNotification(1101, "x", 1); // nobody listens to this one
    T::setOverlay(false);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(probe.seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(T::pendingNotifications(), 0u);

    T::setGameLanguage("koreana");
    ASSERT_NE(SteamApps(), nullptr);
    EXPECT_STREQ(SteamApps()->GetCurrentGameLanguage(), "koreana");

    SteamAPI_Shutdown();
    EXPECT_FALSE(T::isRunning());
    EXPECT_EQ(T::initCount(), 1);
    EXPECT_EQ(T::shutdownCount(), 1);
    SteamAPI_UnregisterCallback(&probe);
    T::reset();
}

TEST(SteamApi, FailedStartLeavesTheClientDown) {
    T::reset();
    T::setInitResult(false);
    EXPECT_FALSE(SteamAPI_Init());
    EXPECT_FALSE(T::isRunning());
    EXPECT_EQ(SteamApps(), nullptr);
    T::reset();
}

} // namespace
