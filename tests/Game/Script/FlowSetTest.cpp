/*
 * Tests the flow commands with which a script questions or steers the player, enemies, areas,
 * clocks and variables, together with the integer draw. Queries answer through a script variable
 * that FlowMachine::ask returns; actions show up as events logged by a pawn, or as changes to the
 * context, the variables and the AI mode slots. Many commands consult global objects such as the
 * start settings, the event pack and the current enemy manager, so tests install these first and
 * also check what is answered while they are absent.
 */
#include "Game/Script/FlowSet.h"

#include "Common/StartSettingsReader.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/ScriptVariable.h"
#include "Game/Enemy/AiModeSlots.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/RandomInt.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Game/Script/FlowController.h"
#include "Game/Script/Processor.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/PlacementWriter.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/ChapterClearUi.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/RandomFloat.h"
#include "tests/Game/Placement/PlacementStage.h"
#include "tests/Game/Script/FlowMachine.h"
#include "tests/Game/Script/FlowTestVariables.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using TestSupport::FlowCodeWriter;
using Arg = FlowCodeWriter::Arg;

namespace {

// Each value is a position in the set counted from 0. A script's opcode is 8 higher: GetRandom is
// 2 here and opcode 10.
enum CommandCode : int {
    kGetRandom = 2,
    kGetSecondInStep = 3,
    kGetSecondInStage = 4,
    kGetRemainChara = 10,
    kGetHpRate = 11,
    kGetWeaponSharpness = 8,
    kGetPlayerHpRate = 12,
    kGetChainCount = 17,
    kGetDistanceToChara = 20,
    kContainsAreaEvent = 21,
    kGetDistanceEventToChara = 32,
    kOpenedTutorial = 41,
    kBeginFrameCount = 44,
    kGetFrameCount = 45,
    kGetRemainGroup = 53,
    kGetAreaID = 61,
    kGetEnemyAllDisappear = 64,
    kIsPlayingClearEffect = 68,
};

using FlowTest::FlowMachine;

// A pawn whose parts answer its position, its "HP" gauge and its weapon's sharpness.
struct AnsweringPawn {
    // The handlers capture this, so the object has to stay at its address while the pawn is in
    // use. They read the fields at each call, which lets a test change rate or position between
    // two commands.
    explicit AnsweringPawn(Xellib::Vector4 at, float health = 1.0f, float sharpness = 1.0f)
        : position(at), rate(health), sharp(sharpness) {
        pawn.Bind(CHashWrap("GetTrans"), [this](void* data) {
            *static_cast<Xellib::Vector4*>(static_cast<PawnTransformBlock*>(data)->value) = position;
            return false;
        });
        pawn.Bind(CHashWrap("GetHealthRate"), [this](void* data) {
            auto* block = static_cast<HealthRateBlock*>(data);
            // Only the gauge named HP is answered; for another name the block's rate is left as
            // the caller set it.
            if (block->name == CHashWrap("HP")) {
                block->rate = rate;
            }
            return false;
        });
        // The value is multiplied and not assigned, so the caller supplies the starting factor: 1
        // with a sharpness of 0.25 comes back as 0.25.
        pawn.Bind(CHashWrap("GetWeaponSharpnessRate"), [this](void* data) {
            *static_cast<float*>(data) *= sharp;
            return false;
        });
    }
    TPawn pawn{nullptr};
    Xellib::Vector4 position;
    float rate;
    float sharp;
};

// The start settings name the health gauge the pawns answer.
struct HealthGauge {
    // The query takes the gauge's name from the settings, and the pawns above answer only to HP.
    // Without this entry the two would not match. The destructor withdraws the global pointer
    // before the settings member itself is destroyed.
    HealthGauge() {
        settings.GetRoot().texts[CHashWrap("HPName")] = "HP";
        CStartSettingsReader::SetGlobal(&settings);
    }
    ~HealthGauge() { CStartSettingsReader::SetGlobal(nullptr); }
    CStartSettingsReader settings;
};

} // namespace

TEST(FlowSet, PlayerQueriesAskThePlayersParts) {
    FlowMachine m;
    HealthGauge gauge;
    EXPECT_EQ(m.ask(kGetPlayerHpRate), 0) << "no player character";
    EXPECT_EQ(m.ask(kGetWeaponSharpness), -999) << "nothing written without a player character";

    AnsweringPawn player({3.0f, 4.0f, 0.0f, 1.0f}, 0.001f, 0.25f);
    m.game.playerPawn = &player.pawn;
    // The health rate is turned into a percentage and rounded up, so a living player never reads
    // as 0: 0.001 is 0.1 percent and answers 1, while exactly 0 answers 0.
    EXPECT_EQ(m.ask(kGetPlayerHpRate), 1) << "the ceiling of 0.1";
    // The answer is the share that has been lost: (1 - 0.25) * 100 = 75.
    EXPECT_EQ(m.ask(kGetWeaponSharpness), 75);
    player.rate = 0.0f;
    EXPECT_EQ(m.ask(kGetPlayerHpRate), 0);
    player.rate = 0.5f;
    EXPECT_EQ(m.ask(kGetPlayerHpRate), 50);
    EXPECT_EQ(GetEventTestPosition().x, 3.0f) << "the areas test the player's position";

    PlacementLists lists;
    CEnemyManager enemies(&lists, &m.game);
    CEnemyManager::SetCurrent(&enemies);
    AnsweringPawn enemy({0.0f, 0.0f, 0.0f, 1.0f}, 0.333f);
    enemies.AddEnemy(4, 0, 1, &enemy.pawn);
    // Distances are answered in hundredths of a unit. From (3, 4, 0) to the origin is 5 units,
    // hence 500. An index of -1 accepts an enemy of whatever index, here the only one.
    EXPECT_EQ(m.ask(kGetDistanceToChara, {4}), 500);
    EXPECT_EQ(m.ask(kGetDistanceToChara, {-1}), 500);
    // Enemy health is rounded up as well: 33.3 percent becomes 34.
    EXPECT_EQ(m.ask(kGetHpRate, {-1}), 34);
    m.game.playerPawn = nullptr;
    EXPECT_EQ(m.ask(kGetDistanceToChara, {4}), 0) << "the origin stands for the player";
}

TEST(FlowSet, HoldsSeventyFiveCommandsInOpcodeOrderWithTheirArgumentSizes) {
    FlowMachine m;
    EXPECT_EQ(m.set.count(), 75u);
    EXPECT_EQ(m.processor.entry_count(), lamia::processor::kCapacity);
    // Positions run from 0 to 74, so 75 is the first one past the end and gives null.
    EXPECT_EQ(m.set.get(75), nullptr);
    // The first 8 opcodes do not belong to this set, so 8 is subtracted from an opcode to get the
    // position.
    EXPECT_EQ(typeid(*m.set.get(10 - 8)), typeid(FlowCommand::GetRandom));
    EXPECT_EQ(typeid(*m.set.get(57 - 8)), typeid(FlowCommand::Save));
    EXPECT_EQ(typeid(*m.set.get(82 - 8)), typeid(FlowCommand::SendEvent));
    // Sizes are in bytes, four per argument: command 33 takes 16, meaning a target and three gauge
    // amounts. The processor skips this many bytes to reach the next command, so a wrong size
    // would make it read arguments as code.
    const std::array<std::int32_t, 75> sizes = {
        0, 4, 8,  0, 0, 8, 4, 12, 0,  12, 4, 4, 0, 4, 4,  4, 12, 0, 0, 0, 4,  4, 16, 0, 20,
        4, 0, 0,  0, 8, 4, 4, 8,  16, 8,  4, 0, 0, 0, 12, 4, 4,  8, 8, 4, 0,  8, 16, 8, 4,
        4, 4, 12, 4, 4, 8, 4, 4,  4,  4,  4, 0, 4, 4, 0,  0, 4,  4, 0, 4, 16, 4, 4,  8, 4};
    for (unsigned i = 0; i < 75; ++i) {
        EXPECT_EQ(m.set.get(i)->argument_size(), sizes[i]) << "command " << i;
    }
    // Every command runs in place and the run carries on after its arguments.
    m.variables.declare(m.store,
                        {"RateAddBerserkGauge", "AreaChangeTopDemo", "NextAreaSignal", "NextWaveSignal"});
    m.variables.declare(m.store,
                        {"IsDestinationUi", "EnableLimitTime", "DemoLoopFade", "StopDemoFlow",
                         "TutorialEvent", "EnableMail", "MissionSuccess", "ClearSceneFlow", "OpenAction00"});
    for (unsigned i = 0; i < 75; ++i) {
        // With argument 0 this command would look for a tutorial flag that is not declared here,
        // and that throws.
        if (i == kOpenedTutorial) { // names a flag per tutorial
            continue;
        }
        // The two clock queries and the random draw have tests of their own below.
        if (i == kGetSecondInStep || i == kGetSecondInStage || i == kGetRandom) {
            continue;
        }
        // The byte size is turned back into a count of zero arguments, so 16 bytes become four.
        std::vector<Arg> args(static_cast<std::size_t>(sizes[i] / 4), Arg(0));
        m.ask(static_cast<int>(i), args);
    }
}

TEST(FlowSet, ClockQueriesAnswerWholeSeconds) {
    FlowMachine m;
    struct Case {
        float frames;
        std::int32_t seconds;
    };
    // Sixty frames make a second and fractions are cut off: 119 frames are 1.98 seconds and answer
    // 1, 120 answer 2, and 59.9 answer 0.
    for (const Case c : {Case{119.0f, 1}, Case{120.0f, 2}, Case{59.9f, 0}}) {
        m.stepTime = c.frames;
        // The stage clock runs at twice the step clock, so a query reading the wrong one is
        // noticed: for 119 frames the stage has 238, which is 3 seconds and not 1.
        m.stageTime = c.frames * 2.0f;
        EXPECT_EQ(m.ask(kGetSecondInStep), c.seconds) << c.frames;
        EXPECT_EQ(m.ask(kGetSecondInStage), static_cast<std::int32_t>(c.frames * 2.0f * 0.016666668f));
    }
}

TEST(FlowSet, VariableQueriesReadTheirVariables) {
    FlowMachine m;
    FlowTest::write<std::int32_t>(m.store, "ComboNum", 31);
    EXPECT_EQ(m.ask(kGetChainCount), 31);
    EXPECT_EQ(m.ask(kOpenedTutorial, {3}), 0);
    // The flag's name carries the tutorial number in two digits, so 3 leads to OpenTutorial03.
    FlowTest::write<std::uint8_t>(m.store, "OpenTutorial03", 1);
    EXPECT_EQ(m.ask(kOpenedTutorial, {3}), 1);
    EXPECT_THROW(m.ask(kOpenedTutorial, {4}), std::out_of_range) << "an undeclared tutorial flag";
    m.game.currentArea = 3;
    EXPECT_EQ(m.ask(kGetAreaID), 3);
}

TEST(FlowSet, FrameCountKeepsCountingOnASecondBeginAndResetsOnZero) {
    FlowMachine m;
    m.ask(kBeginFrameCount, {1});
    // No controller runs in this test, so the count is written by hand. The second begin must
    // leave it alone, and the query cuts 12.75 down to 12.
    FlowTest::write<float>(m.store, "FlowCommandFrame", 12.75f); // frames the controller counted
    m.ask(kBeginFrameCount, {1});
    EXPECT_EQ(m.ask(kGetFrameCount), 12);
    EXPECT_EQ(FlowTest::read<std::uint8_t>(m.store, "EnableCountFlowCommandFrame"), 1);
    // Zero both stops the counting and clears the count. A value of 2, tried last, does not start
    // it again.
    m.ask(kBeginFrameCount, {0});
    EXPECT_EQ(FlowTest::read<std::uint8_t>(m.store, "EnableCountFlowCommandFrame"), 0);
    EXPECT_EQ(m.ask(kGetFrameCount), 0);
    m.ask(kBeginFrameCount, {2});
    EXPECT_EQ(FlowTest::read<std::uint8_t>(m.store, "EnableCountFlowCommandFrame"), 0);
}

TEST(FlowSet, EnemyQueriesCountLiveAndPendingEnemies) {
    FlowMachine m;
    EXPECT_EQ(m.ask(kGetRemainChara, {-1}), 0) << "no enemy manager";
    // The largest 32-bit value stands for "no distance", so a script asking whether something is
    // nearer than a limit gets no for an answer.
    EXPECT_EQ(m.ask(kGetDistanceToChara, {-1}), 2147483647);
    EXPECT_EQ(m.ask(kGetEnemyAllDisappear), 0);

    PlacementLists lists;
    CEnemyManager enemies(&lists, &m.game);
    CEnemyManager::SetCurrent(&enemies);
    // An existing manager without enemies answers 1, whereas no manager at all answered 0 just
    // above.
    EXPECT_EQ(m.ask(kGetEnemyAllDisappear), 1);
    TPawn pawn(nullptr);
    enemies.AddEnemy(0, 1, 5, &pawn);
    // An enemy without a pawn still counts as remaining, though it has no distance and its health
    // rate is 0.
    enemies.AddEnemy(2, 1, 5, nullptr);
    CPawnScript script(nullptr);
    enemies.RegisterPawnScript(0, &script);
    AppearEntry waiting;
    waiting.index = 2;
    waiting.group = 4;
    // A queued appearance counts too. In all there are 3: the two added and this one. Index 2
    // matches one of each and gives 2, group 1 holds the two added ones, and group 4 just the
    // waiting one.
    enemies.QueueAppear(waiting, 30.0f);
    EXPECT_EQ(m.ask(kGetRemainChara, {-1}), 3);
    EXPECT_EQ(m.ask(kGetRemainChara, {2}), 2);
    EXPECT_EQ(m.ask(kGetRemainChara, {7}), 0);
    EXPECT_EQ(m.ask(kGetRemainGroup, {1}), 2);
    EXPECT_EQ(m.ask(kGetRemainGroup, {4}), 1);
    EXPECT_EQ(m.ask(kGetRemainGroup, {-1}), 3);
    EXPECT_EQ(m.ask(kGetEnemyAllDisappear), 0);
    EXPECT_EQ(m.ask(kGetDistanceToChara, {7}), 2147483647) << "no enemy of that index";
    EXPECT_EQ(m.ask(kGetDistanceToChara, {2}), 2147483647) << "an enemy without a pawn";
    EXPECT_EQ(m.ask(kGetHpRate, {2}), 0);
    EXPECT_EQ(m.ask(kGetHpRate, {7}), 0);
}

TEST(FlowSet, EventQueriesMeasureFromPointsAreasOrTheOrigin) {
    FlowMachine m;
    EXPECT_EQ(m.ask(kContainsAreaEvent, {0}), 0) << "no event pack";

    // The first entry becomes event 0, an area at the origin, and the second becomes event 1, a
    // point. The containment query accepts only the area, while the distance query takes either.
    const PlacementTest::PlacementStage stage({TestSupport::placementBlock(
        {TestSupport::PlacementEntryWriter().list(3).eventType(2).scale(2.0f, 2.0f, 2.0f),
         TestSupport::PlacementEntryWriter().list(3).eventType(1).position(3.0f, 4.0f, 0.0f)})});
    CEventPack pack;
    pack.Load(stage.lists, 0);
    CEventPack::SetGlobal(&pack);
    EXPECT_EQ(m.ask(kContainsAreaEvent, {0}), 1) << "the origin stands for the absent player";
    EXPECT_EQ(m.ask(kContainsAreaEvent, {1}), 0) << "a point is no area";
    EXPECT_EQ(m.ask(kGetDistanceEventToChara, {1, -1}), 2147483647) << "no enemy";

    HealthGauge gauge;
    PlacementLists characters;
    CEnemyManager enemies(&characters, &m.game);
    CEnemyManager::SetCurrent(&enemies);
    AnsweringPawn enemy({0.0f, 0.0f, 6.0f, 1.0f});
    enemies.AddEnemy(0, 0, 1, &enemy.pawn);
    // The enemy stands at (0, 0, 6). From the point the distance is the root of 9 + 16 + 36, about
    // 7.81 units, so 781; from the origin it is 6 units, so 600.
    EXPECT_EQ(m.ask(kGetDistanceEventToChara, {1, 0}), 781) << "from the point at (3, 4, 0)";
    EXPECT_EQ(m.ask(kGetDistanceEventToChara, {0, 0}), 600) << "from the area at the origin";
    EXPECT_EQ(m.ask(kGetDistanceEventToChara, {9, 0}), 600) << "neither: from the origin";
    AnsweringPawn player({0.5f, 0.0f, 0.5f, 1.0f});
    m.game.playerPawn = &player.pawn;
    EXPECT_EQ(m.ask(kContainsAreaEvent, {0}), 1);
    // Moving the pawn is enough to change the answer, because the position is asked for anew by
    // every query.
    player.position = {5.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(m.ask(kContainsAreaEvent, {0}), 0);
}

TEST(FlowSet, ClearEffectQueryFollowsTheHud) {
    FlowMachine m;
    EXPECT_EQ(m.ask(kIsPlayingClearEffect), 0) << "before the HUD exists";
    CActUiBase holder;
    CActUiCtrl hud;
    hud.Init();
    CChapterClearUi& logo = *hud.GetChapterClearUi();
    EXPECT_EQ(m.ask(kIsPlayingClearEffect), 0);
    // The logo needs a parent before it starts, since one without a parent ends at once and the
    // query would keep answering 0.
    holder.attachChild(&logo);
    logo.Start(1);
    EXPECT_EQ(m.ask(kIsPlayingClearEffect), 1);
}

TEST(FlowSet, GetRandomDrawsInRangeAndSwapsAReversedRange) {
    FlowMachine m;
    g_randomFloatState = {1u, 2u, 3u, 4u};
    // Equal bounds return the value directly. The generator's state stays untouched, which is
    // visible in its last word still being 4.
    EXPECT_EQ(m.ask(kGetRandom, {6, 6}), 6);
    EXPECT_EQ(g_randomFloatState.w, 4u) << "no draw for a single value";
    for (int i = 0; i < 200; ++i) {
        // The bounds are given in reverse and have to be swapped, which leaves the 14 values from
        // -3 to 10, both ends included.
        const std::int32_t drawn = m.ask(kGetRandom, {10, -3});
        ASSERT_GE(drawn, -3);
        ASSERT_LE(drawn, 10);
    }
}

TEST(RandomInt, FollowsTheRejectionRuleOverTheSharedState) {
    // The same state drives a plain draw, so the expected values follow from the rule itself.
    const RandomFloatState seed{123456789u, 362436069u, 521288629u, 88675123u};
    // The last pair spans the whole 32-bit range. Its lower end is written as a subtraction
    // because 2147483648 itself does not fit an int.
    const std::int32_t lows[] = {0, -5, 7, -2147483647 - 1};
    const std::int32_t highs[] = {9, 5, 2000000000, 2147483647};
    for (int c = 0; c < 4; ++c) {
        g_randomFloatState = seed;
        std::vector<std::int32_t> expected;
        // The number of values in the range, computed unsigned so that negative bounds wrap
        // correctly: -5 to 5 gives 11. The full range gives 2^32, which wraps to 0 and is handled
        // separately, as it could not be divided by.
        const std::uint32_t h =
            static_cast<std::uint32_t>(highs[c]) - static_cast<std::uint32_t>(lows[c]) + 1u;
        for (int i = 0; i < 50; ++i) {
            if (h == 0) {
                expected.push_back(
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(lows[c]) + RandomWord()));
                continue;
            }
            std::uint32_t g = RandomWord();
            // Words from an incomplete last group are drawn again, because they would favour the
            // low results. For h = 10 the quotient limit is 429496729, so the six words from
            // 4294967290 upwards are rejected. The second condition accepts every word when h
            // divides 2^32 evenly.
            while (!(g / h < 0xFFFFFFFFu / h || 0xFFFFFFFFu % h == h - 1)) {
                g = RandomWord();
            }
            expected.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(lows[c]) + g % h));
        }
        // Going back to the seed makes RandomInt consume the same words as the loop above. One
        // draw too many or too few would shift all the values after it.
        g_randomFloatState = seed;
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(RandomInt(lows[c], highs[c]), expected[static_cast<std::size_t>(i)]) << c << " " << i;
        }
    }
}

// The sets share one context for the commands. Destroying the first must not take it from the
// second; it is cleared once the last one goes. Both sets are released before the context they
// point to.
TEST(FlowSet, TheLastSetGoingClearsTheCommandsContext) {
    auto game = std::make_unique<CGameCom>();
    float clock = 0.0f;
    auto first = std::make_unique<FlowSet>(game.get(), &clock, &clock);
    auto second = std::make_unique<FlowSet>(game.get(), &clock, &clock);
    EXPECT_EQ(FlowCommand::GetGameCom(), game.get());
    first.reset();
    EXPECT_EQ(FlowCommand::GetGameCom(), game.get()) << "the stage's other set still runs";
    second.reset();
    EXPECT_EQ(FlowCommand::GetGameCom(), nullptr);
    EXPECT_EQ(GetEventTestPosition().w, 1.0f) << "the player's position provider stays installed";
}

namespace {

enum StageCommand : int {
    kAddEntireGauge = 33,
    kSetBanBehavior = 34,
    kSetPlayerPosition = 43,
    kForceAction = 50,
    kSetButtleAILimit = 56,
    kSetExtraAILimit = 57,
    kChangeButtleAI = 58,
    kChangeExtraAI = 59,
    kNextSurvivalWave = 65,
    kSendToPlayer = 66,
};

// A pawn that logs the events sent to it with their float or two-byte payloads.
struct EventLog {
    explicit EventLog(std::initializer_list<const char*> floats,
                      std::initializer_list<const char*> plain = {}) {
        for (const char* name : floats) {
            const std::string text(name);
            pawn.Bind(CHashWrap(name), [this, text](void* data) {
                log.push_back(text + " " + std::to_string(*static_cast<float*>(data)));
                return false;
            });
        }
        for (const char* name : plain) {
            const std::string text(name);
            pawn.Bind(CHashWrap(name), [this, text](void* data) {
                const auto* bytes = static_cast<const std::uint8_t*>(data);
                log.push_back(bytes != nullptr
                                  ? text + " " + std::to_string(bytes[0]) + std::to_string(bytes[1])
                                  : text);
                return false;
            });
        }
    }
    TPawn pawn{nullptr};
    std::vector<std::string> log;
};

} // namespace

TEST(FlowSet, GaugeCommandsReachThePlayerOrTheEnemiesOfAnIndex) {
    FlowMachine m;
    const std::initializer_list<const char*> gauges = {"RateAddHealth", "RateAddBerserkGauge",
                                                       "RateAddEcstasy"};
    EventLog player(gauges);
    m.game.playerPawn = &player.pawn;
    // The first argument is the target, with -1 for the player, followed by percentages for
    // health, berserk and ecstasy. 50 becomes 0.5 and 20 becomes 0.2; a zero sends no event, so
    // the berserk gauge is missing from the log.
    m.ask(kAddEntireGauge, {-1, 50, 0, 20});
    EXPECT_EQ(player.log, (std::vector<std::string>{"RateAddHealth 0.500000", "RateAddEcstasy 0.200000"}));

    PlacementLists lists;
    CEnemyManager enemies(&lists, &m.game);
    CEnemyManager::SetCurrent(&enemies);
    EventLog first(gauges);
    EventLog second(gauges);
    EventLog other(gauges);
    enemies.AddEnemy(3, 0, 1, &first.pawn);
    enemies.AddEnemy(4, 0, 1, &other.pawn);
    enemies.AddEnemy(3, 0, 1, &second.pawn);
    // Index 3 was added twice and both enemies receive the 10 percent. The enemy with index 4 and
    // the player, whose log still holds two entries, are left out.
    m.ask(kAddEntireGauge, {3, 0, 10, 0});
    EXPECT_EQ(first.log, (std::vector<std::string>{"RateAddBerserkGauge 0.100000"}));
    EXPECT_EQ(second.log, first.log);
    EXPECT_TRUE(other.log.empty());
    EXPECT_EQ(player.log.size(), 2u);
    CEnemyManager::SetCurrent(nullptr);
}

TEST(FlowSet, PlayerAndAICommandsActOnlyWhereDefined) {
    FlowMachine m;
    m.variables.declare(m.store, {"NextWaveSignal"});
    EventLog player({}, {"SetTrans", "StartBerserkAction", "StartOverBerserkAction"});
    m.game.playerPawn = &player.pawn;
    CEvent boot;
    bool cameraReset = false;
    boot.Bind(CHashWrap("ResetGameCamera"), [&](void*) {
        cameraReset = true;
        return false;
    });
    m.game.bootHub = &boot;

    m.ask(kSetBanBehavior, {1, 0});
    EXPECT_EQ(m.game.behaviorAllowed, 1) << "only selector 0 is defined";
    // There is no placement point 77, so neither the player is moved nor the camera reset.
    m.ask(kSetPlayerPosition, {77, 1});
    m.ask(kForceAction, {0});
    m.ask(kForceAction, {3});
    m.ask(kForceAction, {-1});
    m.game.gameMode = 1;
    // The next-wave command does nothing in game mode 1; the same call in mode 3 further down
    // raises the signal.
    m.ask(kNextSurvivalWave);
    EXPECT_TRUE(player.log.empty()) << "no such point, no action 0 or beyond 2";
    EXPECT_FALSE(cameraReset);
    EXPECT_EQ(FlowTest::read<std::int32_t>(m.store, "NextWaveSignal"), 0);
    m.ask(kForceAction, {2});
    EXPECT_EQ(player.log, (std::vector<std::string>{"StartOverBerserkAction"}));
    m.game.gameMode = 3;
    m.ask(kNextSurvivalWave);
    // Only the low byte of the variable is compared.
    EXPECT_EQ(FlowTest::read<std::int32_t>(m.store, "NextWaveSignal") & 0xFF, 1);
    // The event's name is text in the code block.
    player.log.clear();
    m.ask(kSendToPlayer, {TestSupport::FlowCodeWriter::Arg::text("StartOverBerserkAction")});
    EXPECT_EQ(player.log, (std::vector<std::string>{"StartOverBerserkAction"}));

    PlacementLists lists;
    CEnemyManager enemies(&lists, &m.game);
    CEnemyManager::SetCurrent(&enemies);
    // The two limit commands write separate slots, the first one modes[0] and the other modes[1].
    // Passing -1 puts a slot back to the value that an untouched one holds.
    m.ask(kSetButtleAILimit, {2});
    EXPECT_EQ(GetAiModeSlots().modes[0].limit, 2);
    EXPECT_EQ(GetAiModeSlots().modes[1].limit, -1);
    m.ask(kSetButtleAILimit, {-1});
    m.ask(kSetExtraAILimit, {2});
    EXPECT_EQ(GetAiModeSlots().modes[0].limit, -1);
    EXPECT_EQ(GetAiModeSlots().modes[1].limit, 2);

    EventLog enemy({}, {"ChangeButtleAI"});
    enemies.AddEnemy(5, 0, 1, &enemy.pawn);
    // Both AI commands send the same event and differ in its two bytes: 1 and 1 for this one, 0
    // and 0 for the other. The enemy is reached by its index 5 or by -1, while 6 matches no enemy
    // and sends nothing.
    m.ask(kChangeButtleAI, {5});
    m.ask(kChangeExtraAI, {-1});
    m.ask(kChangeExtraAI, {6});
    EXPECT_EQ(enemy.log, (std::vector<std::string>{"ChangeButtleAI 11", "ChangeButtleAI 00"}));
    CEnemyManager::SetCurrent(nullptr);
}
