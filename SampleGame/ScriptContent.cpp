#include "SampleGame/ScriptContent.h"

#include "SampleGame/Declarations.h"
#include "SampleGame/EffectContent.h"
#include "SampleGame/ModeContent.h"
#include "SampleGame/StageChapterContent.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/UnlockTableWriter.h"

#include <bit>
#include <string>

namespace TestSupport {

namespace {

using W = FlowCodeWriter;
using Arg = W::Arg;

// The stage's event points after the start point: where the heroine is moved, the relay.
constexpr int kRelayArrival = 1;
constexpr int kRelayTower = 2;
// The stage's characters: the crowd (placement 0..2, group 1), a straggler called by its placement
// (3) and one that comes at a random moment (4), both of group 2.
constexpr int kCrowdGroup = 1;
constexpr int kStragglerGroup = 2;
constexpr int kStraggler = kRelayZombies;
constexpr int kLateComer = kRelayZombies + 1;
constexpr const char* kRelayInfoTitleKey = "RELAY_INFO_TITLE";
constexpr const char* kRelayInfoLineKey = "RELAY_INFO_LINE";

std::int32_t relayBits(float value) {
    return std::bit_cast<std::int32_t>(value);
}

// A test that never holds: the jump it makes is unconditional.
W& relayGoTo(W& code, const std::string& label) {
    return code.ifJump(W::kI32, W::kEq, "StageFrames", 0x7fffffff, label);
}

// Works the relay's signal out in "NowSurvivalWave" (the information window shows it plus one): 10 moved
// in by value, doubled by adding itself, 4 taken away. Every other operand type is put through moving,
// adding and taking away, then every comparison; a wrong answer anywhere takes 100 off the signal.
void relaySignal(W& code) {
    code.mov(W::kI32, "RelayTally", 10)
        .movV(W::kI32, "NowSurvivalWave", "RelayTally")
        .addV(W::kI32, "NowSurvivalWave", "RelayTally")
        .mov(W::kI32, "RelayTally", 4)
        .subV(W::kI32, "NowSurvivalWave", "RelayTally");
    struct Operand {
        W::Type type;
        const char* name;
        std::uint32_t start;
        std::uint32_t step;
        // start + step, doubled; and a value just below and above it.
        std::uint32_t doubled;
        std::uint32_t below;
        std::uint32_t above;
    };
    const Operand operands[] = {
        {W::kU8, "RelayFlag", 3, 2, 10, 9, 11},
        // -3 + -2, doubled: -10 (the byte's compare is signed).
        {W::kI8, "RelayByte", 0xFD, 0xFE, 0xF6, 0xF5, 0xF7},
        {W::kI16, "RelayShort", 300, 200, 1000, 999, 1001},
        {W::kI32, "RelayTally", 4, 6, 20, 19, 21},
        {W::kF32, "RelayGauge", std::bit_cast<std::uint32_t>(1.5f), std::bit_cast<std::uint32_t>(1.0f),
         std::bit_cast<std::uint32_t>(5.0f), std::bit_cast<std::uint32_t>(4.5f),
         std::bit_cast<std::uint32_t>(5.5f)},
    };
    for (const Operand& operand : operands) {
        code.mov(operand.type, operand.name, operand.start)
            .add(operand.type, operand.name, operand.step)
            .movV(operand.type, operand.name, operand.name)
            .addV(operand.type, operand.name, operand.name)
            .ifJump(operand.type, W::kEq, operand.name, operand.doubled, "wrong")
            .ifJump(operand.type, W::kNe, operand.name, operand.below, "wrong")
            .ifJump(operand.type, W::kLt, operand.name, operand.above, "wrong")
            .ifJump(operand.type, W::kLe, operand.name, operand.doubled, "wrong")
            .ifJump(operand.type, W::kGt, operand.name, operand.below, "wrong")
            .ifJump(operand.type, W::kGe, operand.name, operand.doubled, "wrong")
            .subV(operand.type, operand.name, operand.name)
            .ifJump(operand.type, W::kEq, operand.name, 0, "wrong");
    }
    relayGoTo(code, "worked out")
        .label("wrong")
        .add(W::kI32, "NowSurvivalWave", static_cast<std::uint32_t>(-100))
        .label("worked out");
}

PlacementEntryWriter relayZombie(std::int16_t group, float x, float z) {
    return StageDataTree::ZombieEntry(x, 0.0f, z).i16(0x3A, group);
}

} // namespace

std::vector<std::uint8_t> RelayMissionCode() {
    W code(6);
    CountStageFrames(code);

    code.entry(1).ifJump(W::kI32, W::kGe, "StageFrames", 30, "settling").command(W::kSave, {0});
    relaySignal(code);
    code.command(W::kRequestChapterName, {0})
        .movFloat("LimitTime", 120.0f)
        .command(W::kControlRemainTimeUi, {1})
        .command(W::kPlayBgm, {Arg::text("bgm_04")})
        .command(W::kPlayBgm2, {Arg::text("bgm_05"), 0, Arg::text(""), 0})
        .command(W::kCallIntention, {0, Arg::text(kRelayInfoTitleKey), Arg::text(kRelayInfoLineKey), 6})
        .command(W::kSetPlayerPosition, {kRelayArrival, 1})
        .command(W::kCallIndicator, {kRelayTower})
        .command(W::kAppearBarrier, {kRelayTower, 1, kRelayBarrierNumber, 0})
        .command(W::kAppearGroup, {kCrowdGroup, 0, 0})
        .command(W::kAppearChara, {kStraggler, 0})
        .command(W::kRandSpanAppear, {kLateComer, 20})
        .command(W::kBeginFrameCount, {1})
        .command(W::kDumpVariable)
        .command(W::kPrint, {Arg::text("relay: signal worked out")})
        .mov(W::kI32, "FlowStep", 2)
        .label("settling")
        .end();

    // A second of the command frame count later, with the zombies on their way.
    code.entry(2)
        .command(W::kGetFrameCount)
        .ifJump(W::kI32, W::kGe, "ReturnValue", 60, "frame count short")
        .command(W::kGetRandom, {6, 1})
        .command(W::kGetSecondInStep)
        .command(W::kGetSecondInStage)
        .command(W::kGetWeaponSharpness)
        .command(W::kSetItemToChara, {0, 0, 0})
        .command(W::kGetRemainChara, {0})
        .command(W::kGetHpRate, {0})
        .command(W::kGetPlayerHpRate)
        .command(W::kEnableObject, {0})
        .command(W::kDisableObject, {0})
        .command(W::kStartObjectAnim, {0})
        .command(W::kSetItemToObject, {0, 0, 0})
        .command(W::kGetChainCount)
        .command(W::kGetMaxChainCount)
        .command(W::kGetKillCount)
        .command(W::kGetDistanceToChara, {0})
        .command(W::kContainsAreaEvent, {kRelayTower})
        .command(W::kCallIntentionClear)
        .command(W::kNotifyAchieve, {0, 0, 0, 0, 0})
        .command(W::kIsPlayingRealTimeDemo)
        .command(W::kNotifyClearSubMission)
        .command(W::kCallInActionAdventure, {0, 0})
        .command(W::kGetDistanceEventToChara, {kRelayTower, 0})
        .command(W::kOpenedTutorial, {3})
        .command(W::kGetRemainGroup, {kCrowdGroup})
        .command(W::kGetAreaID)
        .command(W::kGetEnemyAllDisappear)
        .command(W::kIsPlayingClearEffect)
        .command(W::kSetButtleAILimit, {2})
        .command(W::kSetExtraAILimit, {2})
        .command(W::kChangeButtleAI, {0})
        .command(W::kChangeExtraAI, {1})
        .command(W::kInjectCharaAction, {0, 0, 0})
        .command(W::kSetRateForAddGauge, {relayBits(1.0f)})
        .command(W::kAddEntireGauge, {-1, 0, 0, 0})
        .command(W::kAddEntireGauge, {0, 0, 0, 0})
        .command(W::kSetBanBehavior, {0, 1})
        .command(W::kPauseBgm)
        .command(W::kResumeBgm)
        .command(W::kDisappearBarrier, {kRelayTower, 0})
        .command(W::kCallFade, {1, relayBits(20.0f)})
        .command(W::kSendMail, {0, 0})
        .command(W::kSendToPlayer, {Arg::text("RelayPing")})
        .command(W::kSendEvent, {Arg::text("RelayPing")})
        .command(W::kUnlockAchieve, {0})
        .command(W::kOpenAction, {0})
        // No action: the heroine keeps to what she does.
        .command(W::kForceAction, {0})
        // Not a survival run: no wave follows.
        .command(W::kNextSurvivalWave)
        // Nothing of that name is loaded: nothing is released.
        .command(W::kDeleteFileResource, {Arg::text("Enemy"), Arg::text("zk09_gone")})
        .command(W::kDisappearChara, {kStraggler})
        .command(W::kDisAppearGroup, {kCrowdGroup})
        .command(W::kDisAppearGroup, {kStragglerGroup})
        .command(W::kOutIndicator)
        .command(W::kBeginFrameCount, {0})
        .command(W::kControlRemainTimeUi, {0})
        .command(W::kStopBgm)
        .mov(W::kI32, "FlowStep", 3)
        .label("frame count short")
        .end();

    code.entry(3)
        .command(W::kGetSecondInStep)
        .ifJump(W::kI32, W::kGe, "ReturnValue", 1, "lingering")
        .command(W::kCallClearEffect, {1})
        .mov(W::kI32, "FlowStep", 4)
        .label("lingering")
        .end();
    code.entry(4)
        .command(W::kIsPlayingClearEffect)
        .ifJump(W::kI32, W::kEq, "ReturnValue", 0, "logo playing")
        .command(W::kEndOfStage, {0})
        .mov(W::kI32, "FlowStep", 5)
        .label("logo playing")
        .end();
    code.entry(5).end();
    return code.build();
}

void AddRelayUnlock(UnlockTableWriter& table) {
    table.entry(kResultUnlocks, kOpenMission, {kRelayMission, 0, 0});
    table.condition(kChapterRanked, {0, 0, 0});
}

void AddRelayMission(StageDataTree& tree) {
    StageDataTree::Chapter mission;
    mission.script = kRelayScript;
    mission.stageFile = kRelayStageFile;
    mission.code = RelayMissionCode();
    mission.points = {ChapterEventPoint(kRelayArrival, -4.0f, 6.0f),
                      ChapterEventPoint(kRelayTower, 4.0f, 20.0f)};
    for (int n = 0; n < kRelayZombies; ++n) {
        mission.characters.push_back(relayZombie(kCrowdGroup, -4.0f + 4.0f * n, 18.0f));
    }
    mission.characters.push_back(relayZombie(kStragglerGroup, 6.0f, 16.0f));
    mission.characters.push_back(relayZombie(kStragglerGroup, -6.0f, 16.0f));
    tree.chapters.push_back(std::move(mission));
    // The mission list's entry checks the next number's script is indexed.
    tree.moreScripts.emplace_back("sm06_lv00spt", W(1).entry(0).end().build());
    tree.boot.texts.push_back({5, kRelayInfoTitleKey, kRelayInfoTitle});
    tree.boot.texts.push_back({0, kRelayInfoLineKey, kRelayInfoLine});
    const auto more = tree.moreVariables;
    tree.moreVariables = [more](ScriptVariablePackWriter& pack) {
        if (more) {
            more(pack);
        }
        DeclareRelayVariables(pack);
    };
}

} // namespace TestSupport
