/*
 * Runs the achievement cache, its unlock path and the overlay flag against a simulated store, and
 * tries the callback wrapper on its own. The usual path is to give the store a list, initialise,
 * then pump SteamAPI_RunCallbacks, because the cache is filled only when the statistics
 * notification is delivered. After that an unlock passes through the cache to the store, and the
 * cases compare what both sides recorded. The store, NetworkSub and the debug log are shared by
 * the whole process, so the fixture resets them before and after its cases.
 */
#include "Xellib/Source/System/NetworkSub.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Store/Testing.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "tests/support/TempDir.h"

namespace {

namespace Store = Platform::Store::Testing;

// Built from the game's own table, so a name's place in the store equals its row index. Cases that
// need another order or a shorter list replace it before start().
std::vector<std::string> storeList() {
    std::vector<std::string> names;
    for (const NetworkSub::AchievementRow& row : NetworkSub::kAchievements)
        names.emplace_back(row.apiName);
    return names;
}

// A started store with the game's 39 achievements whose statistics have arrived.
class NetworkSubTest : public ::testing::Test {
protected:
    // Stops short of Initialize so that a case can still change the list or the results the store
    // will give. It may also be called again in mid-case to return to this point.
    void SetUp() override {
        Store::reset();
        NetworkSub::ResetForTesting();
        Store::setAchievements(storeList());
    }
    // The log channels are cleared here because LogCapture switches them on and its destructor
    // leaves them on.
    void TearDown() override {
        SteamAPI_Shutdown();
        NetworkSub::ResetForTesting();
        Store::reset();
        Xellib::DebugLog::getInstance().setChannels(0);
    }
    // Initialising alone leaves the cache empty; the pump delivers the statistics that fill it.
    void start() {
        NetworkSub::Initialize();
        SteamAPI_RunCallbacks();
    }
    // A new fixture object is built for each case, so the directory is there before SetUp and
    // stays until after TearDown.
    TestSupport::TempDir _dir{true};
};

// Captures what the process's debug log writes to the standard output.
class LogCapture {
public:
    // _old is initialised from _text's buffer, so _text must stay declared first: members are
    // built in declaration order.
    LogCapture() : _old(std::cout.rdbuf(_text.rdbuf())) {
        Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelInfo |
                                                    Xellib::DebugLog::kChannelError);
    }
    // Runs before _text is destroyed, so std::cout never points at a dead buffer.
    ~LogCapture() { std::cout.rdbuf(_old); }
    std::string text() const { return _text.str(); }

private:
    std::ostringstream _text;
    std::streambuf* _old;
};

TEST(NetworkSub, TableListsThe39AchievementsInStoreOrder) {
    ASSERT_EQ(NetworkSub::kAchievements.size(), 39u);
    for (std::size_t i = 0; i < NetworkSub::kAchievements.size(); ++i)
        EXPECT_EQ(NetworkSub::kAchievements[i].index, static_cast<int>(i));
    EXPECT_STREQ(NetworkSub::kAchievements[18].apiName, "FirstParrySuccess");
    EXPECT_STREQ(NetworkSub::kAchievements[37].apiName, "platinum");
    EXPECT_STREQ(NetworkSub::kAchievements[38].apiName, "VennLevel99");
}

TEST_F(NetworkSubTest, UnlockBeforeStatsArriveIsLost) {
    NetworkSub::Initialize();
    // With no cache yet there is nothing to mark, and the call is not kept for later: once the
    // statistics arrive the achievement is still locked and the store has seen no set.
    NetworkSub::UnlockAchievement("FirstParrySuccess");
    EXPECT_EQ(NetworkSub::AchievementCacheSize(), 0u);
    SteamAPI_RunCallbacks();
    ASSERT_EQ(NetworkSub::AchievementCacheSize(), 39u);
    EXPECT_FALSE(NetworkSub::FindAchievement("FirstParrySuccess")->achieved);
    EXPECT_TRUE(Store::setAchievementCalls().empty());
}

TEST_F(NetworkSubTest, UnlockSetsOnceAndStores) {
    start();
    NetworkSub::UnlockAchievement("FirstParrySuccess");
    // The repeat finds the achievement already achieved, and the unknown name and the null are
    // ignored, so four calls make one set and one store.
    NetworkSub::UnlockAchievement("FirstParrySuccess");
    NetworkSub::UnlockAchievement("NoSuchAchievement");
    NetworkSub::UnlockAchievement(nullptr);
    EXPECT_EQ(Store::setAchievementCalls(), std::vector<std::string>{"FirstParrySuccess"});
    EXPECT_EQ(Store::storeStatsCount(), 1);
    EXPECT_TRUE(NetworkSub::FindAchievement("FirstParrySuccess")->achieved);
    EXPECT_TRUE(Store::isAchieved("FirstParrySuccess"));
}

TEST_F(NetworkSubTest, LastOfThe38UnlocksPlatinumInTheSameCall) {
    start();
    // Asking for platinum directly does nothing while others are open. The loop then unlocks 37 of
    // the 39 rows, which puts VennLevel99 at calls[37] and the platinum it triggers at calls[38].
    NetworkSub::UnlockAchievement("platinum");
    EXPECT_TRUE(Store::setAchievementCalls().empty());
    for (const NetworkSub::AchievementRow& row : NetworkSub::kAchievements)
        if (std::string(row.apiName) != "platinum" && std::string(row.apiName) != "VennLevel99")
            NetworkSub::UnlockAchievement(row.apiName);
    EXPECT_FALSE(NetworkSub::FindAchievement("platinum")->achieved);
    NetworkSub::UnlockAchievement("VennLevel99");
    const std::vector<std::string> calls = Store::setAchievementCalls();
    ASSERT_EQ(calls.size(), 39u);
    EXPECT_EQ(calls[37], "VennLevel99");
    EXPECT_EQ(calls[38], "platinum");
    EXPECT_TRUE(Store::isAchieved("platinum"));
    NetworkSub::UnlockAchievement("VennLevel99");
    EXPECT_EQ(Store::setAchievementCalls().size(), 39u);
}

TEST_F(NetworkSubTest, RefusedUnlockStaysOpenForALaterTry) {
    start();
    // The cached flag must follow the store's answer. If it were set despite the refusal, the
    // second try would be taken for a repeat and the unlock would be lost.
    Store::setRefuseSets(true);
    NetworkSub::UnlockAchievement("PairRing");
    EXPECT_FALSE(NetworkSub::FindAchievement("PairRing")->achieved);
    EXPECT_EQ(Store::storeStatsCount(), 0);
    Store::setRefuseSets(false);
    NetworkSub::UnlockAchievement("PairRing");
    EXPECT_TRUE(NetworkSub::FindAchievement("PairRing")->achieved);
}

TEST_F(NetworkSubTest, CacheFollowsTheStoreByNameAndRegrowsWithItsCount) {
    // The store lists fewer achievements, in another order: unlocks still reach the right names.
    Store::setAchievements({"PairRing", "FirstParrySuccess"});
    start();
    // The cache takes its size from the store's list, not from the table's 39 rows.
    ASSERT_EQ(NetworkSub::AchievementCacheSize(), 2u);
    NetworkSub::UnlockAchievement("FirstParrySuccess");
    NetworkSub::UnlockAchievement("VennLevel99"); // index 38 is beyond the store's list
    EXPECT_EQ(Store::setAchievementCalls(), std::vector<std::string>{"FirstParrySuccess"});

    Store::setAchievements(storeList());
    // A new list alone does not alter the cache; it is rebuilt when a fresh request is answered.
    SteamUserStats()->RequestCurrentStats();
    SteamAPI_RunCallbacks();
    EXPECT_EQ(NetworkSub::AchievementCacheSize(), 39u);
    EXPECT_TRUE(NetworkSub::FindAchievement("FirstParrySuccess")->achieved); // from the statistics file
    NetworkSub::UnlockAchievement("VennLevel99");
    EXPECT_TRUE(Store::isAchieved("VennLevel99"));
}

TEST_F(NetworkSubTest, UnlocksSurviveARestartOfTheStore) {
    start();
    NetworkSub::UnlockAchievement("ClearHard");
    SteamAPI_Shutdown();
    NetworkSub::ResetForTesting();
    // Both in-memory states are gone by now, so ClearHard can only come back from what was saved.
    // ClearViolent guards against everything being reported as achieved.
    Store::reset();
    Store::setAchievements(storeList());
    start();
    EXPECT_TRUE(NetworkSub::FindAchievement("ClearHard")->achieved);
    EXPECT_FALSE(NetworkSub::FindAchievement("ClearViolent")->achieved);
}

TEST_F(NetworkSubTest, StatsReceivedAreLoggedAndOtherGamesIgnored) {
    Store::setAchievements({"PairRing"});
    LogCapture log;
    start();
    const std::string text = log.text();
    EXPECT_NE(text.find("[Achievement] OnStatsReceived: count 1"), std::string::npos);
    // The search is literal, so the spelling has to match the logged text exactly.
    EXPECT_NE(text.find("[Achievement] OnStatsReceived: achivement 0"), std::string::npos);
    EXPECT_NE(text.find("[Achievement] OnStatsReceived: name PairRing"), std::string::npos);
    EXPECT_NE(text.find("[Achievement] OnStatsReceived: stat 0"), std::string::npos);

    NetworkSub::ResetForTesting();
    // The result is a success, so only the foreign game number 999 can make the handlers drop this
    // record. The cache stays empty and the log does not grow.
    const UserStatsReceived_t other{999, k_EResultOK, 1};
    NetworkSub::OnStatsReceived(const_cast<UserStatsReceived_t*>(&other));
    NetworkSub::RefreshAchievementCache(const_cast<UserStatsReceived_t*>(&other));
    EXPECT_EQ(NetworkSub::AchievementCacheSize(), 0u);
    EXPECT_EQ(log.text(), text);
}

TEST_F(NetworkSubTest, FailedStatsAreLoggedAsErrors) {
    Store::setInitResult(false);
    {
        LogCapture log;
        NetworkSub::Initialize();
        EXPECT_NE(log.text().find("SteamAPI_Init error."), std::string::npos);
    }
    NetworkSub::UnlockAchievement("PairRing"); // no interface, no cache: nothing happens

    // Undoes the failed initialisation, so that this time the start succeeds and the statistics
    // themselves fail.
    SetUp();
    Store::setStatsResult(k_EResultFail);
    LogCapture log;
    start();
    EXPECT_NE(log.text().find("[Achievement] OnStatsReceived: error 2"), std::string::npos);
    // No count line means the handler stopped at the error before going through the achievements.
    EXPECT_EQ(log.text().find("count"), std::string::npos);
}

TEST_F(NetworkSubTest, StoredStatsNotificationIsDelivered) {
    start();
    NetworkSub::UnlockAchievement("PairRing");
    // start() has drained the queue, so the one entry comes from storing the unlock.
    EXPECT_EQ(Store::pendingNotifications(), 1u);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(Store::pendingNotifications(), 0u);
}

TEST_F(NetworkSubTest, OverlayFlagFollowsTheActiveByte) {
    start();
    // Seven rather than one, to show that a nonzero byte other than 1 also counts as active.
    const GameOverlayActivated_t open{7};
    Store::queueNotification(GameOverlayActivated_t::k_iCallback, &open, sizeof open);
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(NetworkSub::IsOverlayActive());
    Store::setOverlay(false);
    SteamAPI_RunCallbacks();
    EXPECT_FALSE(NetworkSub::IsOverlayActive());
}

int g_overlayCalls = 0;
void countOverlay(GameOverlayActivated_t* record) {
    // Adds the byte instead of counting calls, so a total of 3 proves both that the function ran
    // once and that it got the right record.
    g_overlayCalls += record->m_bActive;
}

TEST(NetworkSubCallback, ReportsItsRecordSizeAndIgnoresCallResultArguments) {
    g_overlayCalls = 0; // a global outlives the case: a repeated run starts from zero too
    NetworkSub::CCallback<GameOverlayActivated_t, &countOverlay> callback;
    EXPECT_EQ(callback.GetCallbackSizeBytes(), 1);
    EXPECT_EQ(callback.m_iCallback, 0);
    GameOverlayActivated_t record{3};
    // The failure flag and call number belong to call results; the function is still called with
    // the record. Run also works before Register, which is what fills in the callback number.
    callback.Run(&record, true, 42);
    EXPECT_EQ(g_overlayCalls, 3);
    callback.Register();
    EXPECT_EQ(callback.m_iCallback, 331);
    NetworkSub::CCallback<UserStatsReceived_t, &NetworkSub::OnStatsReceived> stats;
    EXPECT_EQ(stats.GetCallbackSizeBytes(), 24);
}

} // namespace
