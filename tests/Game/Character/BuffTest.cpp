/*
 * Exercises a buff part through its pawn hub: timed item buffs, the continuous buffs given by
 * rings, and the values both of them blend or send. Requests go in as events, and answers come
 * back in the request's result field, in a float changed in place, or as events collected with
 * their floats in one ordered list. Time advances through frames(), by g_step world frames each,
 * sixty to the second. The step limit and the pause flag live in a shared world manager, so the
 * fixture sets them back after each test.
 */
#include "Game/Character/Buff.h"

#include "Common/StartSettingsReader.h"
#include "Game/Character/InstantBuff.h"
#include "Game/Character/PawnSpeedTable.h"
#include "Game/Pawn/Level.h"
#include "Runtime/Private/System/WorldManager.h"
#include "SampleGame/Writers/StartSettingsWriter.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/ThrownText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// It sits at namespace scope because the time source is a lambda without captures. The constructor
// resets it, as an earlier test may have left another step behind.
float g_step = 1.0f;

// A pawn hub with its buff part under a running root; each frame is g_step world frames.
class BuffTest : public ::testing::Test {
protected:
    BuffTest() {
        g_step = 1.0f;
        setTimerDeltaTimeSourceForTesting([] { return g_step; });
        // Raised so that the single step of 149 world frames in the regeneration test is not cut
        // short.
        XelEngine::WorldManager::getInstance()->params()->maxTimeStep = 1000.0f;
        buff = new TBuff(&hub);
        root.appendChild(buff);
    }
    ~BuffTest() override {
        root.destroyChildren();
        XelEngine::WorldManager::getInstance()->params()->maxTimeStep = 5.0f;
        XelEngine::WorldManager::getInstance()->params()->paused = 0;
    }

    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            root.updateTree();
            root.reapTree();
        }
    }
    void send(const char* name, void* data = nullptr) { hub.Send(CHashWrap(name), data); }
    std::uint8_t startItem(std::int32_t kind, float value, float seconds = 30.0f) {
        // The 7 is neither 0 nor 1, so a request that nobody answered cannot pass for refused or
        // accepted.
        InstanceBuffRequest request{kind, value, 0.0f, seconds, 7};
        send("StartInstanceBuff", &request);
        return request.result;
    }
    // Takes the kind plus one, so 4 ends kind 3; -1 ends the running buffs of all kinds.
    void endItem(std::int32_t kindPlusOne) { send("EndInstanceBuff", &kindPlusOne); }
    void startRing(std::int32_t kind, float value) {
        ContinuousBuffRequest request{kind, value};
        send("StartContinuousBuff", &request);
    }
    float blend(const char* name) {
        float value = 1.0f;
        send(name, &value);
        return value;
    }
    // Records the named events with the float their argument points to (0 for none).
    void recordFloats(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            hub.Bind(CHashWrap(name), [this, name](void* data) {
                // The cast holds only for events whose argument is a float; for others use
                // recordNames, which ignores the argument.
                received.emplace_back(name, data != nullptr ? *static_cast<const float*>(data) : 0.0f);
                return false;
            });
        }
    }
    void recordNames(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            hub.Bind(CHashWrap(name), [this, name](void*) {
                received.emplace_back(name, 0.0f);
                return false;
            });
        }
    }

    CEvent hub;
    TestSupport::RecordingTask root;
    TBuff* buff = nullptr;
    std::vector<std::pair<std::string, float>> received;
};

using Received = std::vector<std::pair<std::string, float>>;

TEST_F(BuffTest, ASecondGemRefillsTheTimeWithoutStacking) {
    EXPECT_EQ(startItem(0, 1.5f), 1);
    EXPECT_EQ(startItem(0, 3.0f), 0); // the time is still full
    // The first visit counts nothing, so 61 frames use up 60. The refill brings the time back to
    // 30 x 60 = 1800 but keeps the first value, 1.5, instead of taking 3.0.
    frames(61);
    EXPECT_EQ(startItem(0, 3.0f), 1);
    TBuffBase* attack = buff->GetInstantBuff()->GetBuff(0);
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->remaining.value, 1800.0f);
    EXPECT_EQ(blend("BlendMasterMeleeScale"), 1.5f);
    // A ring multiplies with the item: 1.5 x 1.2 = 1.8.
    startRing(1, 1.2f);
    EXPECT_FLOAT_EQ(blend("BlendMasterMeleeScale"), 1.8f);
}

TEST_F(BuffTest, ThirtySecondsLastEighteenHundredWorldFramesAndStandStillWhileTheWorldStops) {
    int reports = 0;
    hub.Bind(CHashWrap("UpdateInstanceAttackBuff"), [&reports](void*) {
        ++reports;
        return false;
    });
    startItem(0, 1.5f);
    frames(); // its first visit counts nothing
    XelEngine::WorldManager::getInstance()->params()->paused = 1;
    frames(100);
    EXPECT_EQ(reports, 0);
    XelEngine::WorldManager::getInstance()->params()->paused = 0;
    // After 1799 counted frames the buff is still in force; the next one makes 1800, reports once
    // more and empties the slot.
    frames(1799);
    EXPECT_EQ(reports, 1799);
    EXPECT_EQ(blend("BlendMasterMeleeScale"), 1.5f);
    frames();
    EXPECT_EQ(reports, 1800);
    EXPECT_EQ(buff->GetInstantBuff()->GetBuff(0), nullptr);
    EXPECT_EQ(blend("BlendMasterMeleeScale"), 1.0f);
}

TEST_F(BuffTest, EachKindStartsAndEndsItsEffect) {
    recordFloats({"SetMoveSpeedScale"});
    recordNames({"StartInvincibleItem", "EndInvincibleItem"});
    hub.Bind(CHashWrap("AddPawnSpeed"), [this](void* data) {
        const auto* entry = static_cast<const PawnSpeedEntry*>(data);
        received.emplace_back(entry->key == CHashWrap("InstantBuff") ? "AddPawnSpeed" : "?", entry->rate);
        return false;
    });
    hub.Bind(CHashWrap("RemovePawnSpeed"), [this](void* data) {
        received.emplace_back(
            *static_cast<const CHashWrap*>(data) == CHashWrap("InstantBuff") ? "Remove" : "?", 0);
        return false;
    });
    // Kind 1 shows up in the blended defense scale, not in the recorded list, which is why four
    // starts leave three entries.
    startItem(1, 0.5f);
    startItem(2, 1.25f);
    startItem(3, 1.5f);
    startItem(4, 1.0f);
    EXPECT_EQ(blend("BlendMasterDefenseScale"), 0.5f);
    EXPECT_EQ(received,
              (Received{{"AddPawnSpeed", 1.25f}, {"SetMoveSpeedScale", 1.5f}, {"StartInvincibleItem", 0}}));
    received.clear();
    endItem(4);
    EXPECT_TRUE(received.empty()); // at the next reap
    frames();
    EXPECT_EQ(received, (Received{{"SetMoveSpeedScale", 1.0f}}));
    received.clear();
    endItem(-1);
    EXPECT_EQ(startItem(2, 2.0f), 1); // ended this frame: a new one takes the slot
    frames();
    EXPECT_EQ(received, (Received{{"AddPawnSpeed", 2.0f}, {"EndInvincibleItem", 0}, {"Remove", 0}}));
    ASSERT_NE(buff->GetInstantBuff()->GetBuff(2), nullptr);
    EXPECT_EQ(blend("BlendMasterDefenseScale"), 1.0f);

    // Kinds 0 to 4 are valid. An end request is shifted by one, so 0 and 6 fall on indices -1 and
    // 5, the same ones that the two bad starts below use directly.
    for (const std::int32_t bad : {0, 6, -2}) {
        EXPECT_EQ(TestSupport::thrownText([&] { endItem(bad); }), "invalid array<T, N> subscript") << bad;
    }
    for (const std::int32_t bad : {5, -1}) {
        EXPECT_EQ(TestSupport::thrownText([&] { startItem(bad, 1.0f); }), "invalid array<T, N> subscript")
            << bad;
    }
}

TEST_F(BuffTest, RingSettingsArriveAfterATenthOfASecondAndGoBackToOneAtTheEnd) {
    recordFloats({"SetMoveSpeedScale", "BlendChainTimeScale"});
    recordNames({"AttachRing", "DetachRing"});
    // Ending without a ring sends nothing, and the four starts that follow attach the ring just
    // once.
    send("EndContinuousBuff");
    startRing(3, 1.2f);
    startRing(3, 1.1f);
    startRing(12, 0.5f);
    startRing(12, -1.0f);
    EXPECT_EQ(received, (Received{{"AttachRing", 0}}));
    // A tenth of a second is six frames: nothing has arrived after five, and after seven all four
    // values are there in start order. For kind 12, 0.5 goes out as its reciprocal, 2.0.
    frames(5);
    EXPECT_EQ(received.size(), 1u);
    frames(2);
    EXPECT_EQ(received, (Received{{"AttachRing", 0},
                                  {"SetMoveSpeedScale", 1.2f},
                                  {"SetMoveSpeedScale", 1.1f},
                                  {"BlendChainTimeScale", 2.0f},
                                  {"BlendChainTimeScale", -1.0f}}));
    received.clear();
    send("EndContinuousBuff");
    frames();
    EXPECT_EQ(received.front(), (std::pair<std::string, float>{"DetachRing", 0}));
    // Two buffs of kind 3 were started, and each sends its own return to 1.0.
    EXPECT_EQ(std::count(received.begin(), received.end(),
                         std::pair<std::string, float>{"SetMoveSpeedScale", 1.0f}),
              2);
    received.clear();
    send("EndContinuousBuff");
    startRing(15, 2.0f);
    startRing(16, 3.0f);
    EXPECT_EQ(received, (Received{{"AttachRing", 0}}));
    // Blended ring values count at once: no frame has run since the starts, unlike the sent
    // values, which had to wait.
    EXPECT_EQ(blend("BlendItemDropScale"), 2.0f);
    EXPECT_EQ(blend("BlendYellowOrbScoreScale"), 3.0f);
}

TEST_F(BuffTest, RegenerationWaitsForAnAwakeLivingPawnAndFiresOncePerUpdate) {
    recordFloats({"RateAddHealth", "RateAddEcstasy"});
    startRing(4, 0.01f);
    // The period timer runs on during sleep but sends nothing. These 90 frames are about 1.5 s, so
    // roughly 30 more after waking complete the next second.
    frames(90); // asleep
    EXPECT_TRUE(received.empty());
    send("EndSleep");
    frames(32); // the half second beyond the first period carried over
    EXPECT_EQ(received, (Received{{"RateAddHealth", 0.01f}}));
    send("Dead");
    frames(120);
    EXPECT_EQ(received.size(), 1u);
    send("Revive");
    frames(62);
    EXPECT_EQ(received.size(), 2u);

    send("EndContinuousBuff");
    frames();
    received.clear();
    startRing(5, 0.02f);
    frames();               // the timer's first visit, one frame
    // Two whole seconds have passed by the end of this update, yet only one event goes out; the
    // half second beyond them is kept for the next.
    g_step = 150.0f - 1.0f; // with it, 2.5 s
    frames();
    EXPECT_EQ(received, (Received{{"RateAddEcstasy", 0.02f}}));
    g_step = 30.0f; // 0.5 s carried over makes the next second
    frames();
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(BuffTest, HealthRingsFollowTheLevelTableAndSuctionHealsPerHit) {
    CStartSettingsReader settings;
    TestSupport::StartSettingsWriter().text("Root", "HPName", "HP").readInto(settings);
    CStartSettingsReader::SetGlobal(&settings);
    recordFloats({"SetMaxHealth", "RateAddHealth"});
    startRing(0, 1.5f); // no level table: nothing
    frames(10);
    send("EndContinuousBuff");
    frames();
    EXPECT_TRUE(received.empty());

    std::vector<CLevelGroup> table(TLevel::kLevelCount);
    // Both ends of the range are 200, so the base is 200 in any case: the ring raises it to 200 x
    // 1.5 = 300, and its end brings back 200.
    table[3].namedRanges[Xellib::hashName("HP")] = {200.0f, 200.0f};
    // The level part gets a bare pointer into the table, which is declared first and therefore
    // outlives it.
    TLevel level(&hub, "Level", table.data());
    SetLevelRequest request{3, 3, 3, 3};
    send("SetLevel", &request);
    startRing(0, 1.5f);
    startRing(11, 0.05f);
    frames(10);
    send("HitAttack");
    send("EndContinuousBuff");
    frames();
    EXPECT_EQ(received,
              (Received{{"SetMaxHealth", 300.0f}, {"RateAddHealth", 0.05f}, {"SetMaxHealth", 200.0f}}));
    // The reader is local to this test, so the global pointer is cleared before it goes.
    CStartSettingsReader::SetGlobal(nullptr);
}

} // namespace
