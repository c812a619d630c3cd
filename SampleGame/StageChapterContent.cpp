#include "SampleGame/StageChapterContent.h"

#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/AIDataWriter.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/TalkPackWriter.h"

#include <cstring>

namespace TestSupport {

namespace {

// Oru (heroine 2) fights beside the player.
constexpr std::int32_t kPartnerCode = 4;

constexpr int kJumperGroup = 1;
constexpr int kBossGroup = 2;
constexpr std::int16_t kJumperKind = StageDataTree::kZombieKind + 1;

std::uint32_t floatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The clock runs down a frame's worth; at 0 the mission fails.
void countDown(FlowCodeWriter& code, const std::string& label) {
    using W = FlowCodeWriter;
    code.add(W::kF32, "LimitTime", floatBits(-1.0f / 60.0f))
        .ifJump(W::kF32, W::kLe, "LimitTime", 0, label)
        .mov(W::kI32, "MissionFailed", 1)
        .label(label);
}

PlacementEntryWriter characterEntry(std::int16_t kind, std::int16_t group, float x, float z) {
    return StageDataTree::ZombieEntry(x, 0.0f, z).kind(kind).i16(0x30, kind).i16(0x3A, group);
}

using AI = AIDataWriter;

} // namespace

PlacementEntryWriter ChapterEventPoint(std::int16_t identifier, float x, float z) {
    return PlacementEntryWriter().list(3).kind(0).eventType(1).eventValue(identifier).position(x, 0.0f, z);
}

std::vector<std::uint8_t> FeatureChapterCode() {
    using W = FlowCodeWriter;
    W code(5);
    code.entry(0).add(W::kI32, "StageFrames", 1).end();
    code.entry(1)
        .command(W::kRequestChapterName, {0})
        .movFloat("LimitTime", kChapterSeconds)
        .command(W::kControlRemainTimeUi, {1})
        .command(W::kSave, {0})
        .command(W::kCallIndicator, {kDestinationPoint})
        .command(W::kTalk, {W::Arg::text(kChapterTalk)})
        .command(W::kCallTutorial, {kChapterTutorial})
        .command(W::kAppearGroup, {kJumperGroup, 0, 0})
        .mov(W::kI32, "FlowStep", 2)
        .end();
    code.entry(2);
    countDown(code, "jumpers in time");
    code.command(W::kGetRemainGroup, {kJumperGroup})
        .ifJump(W::kI32, W::kEq, "ReturnValue", 0, "jumpers left")
        .command(W::kOutIndicator)
        .command(W::kAppearGroup, {kBossGroup, 0, 0})
        .mov(W::kI32, "FlowStep", 3)
        .label("jumpers left")
        .end();
    code.entry(3);
    countDown(code, "boss in time");
    code.command(W::kGetRemainGroup, {kBossGroup})
        .ifJump(W::kI32, W::kEq, "ReturnValue", 0, "boss left")
        .command(W::kControlRemainTimeUi, {0})
        // The play task's own clear shows the logo, then ends the stage.
        .command(W::kSetClearFlow, {1})
        .mov(W::kI32, "FlowStep", 4)
        .label("boss left")
        .end();
    code.entry(4).end();
    return code.build();
}

std::vector<std::uint8_t> JumperAIData() {
    AI ai;
    ai.personalRadius = 0.8f;
    AI::Behaviour target = AI::step(1, AIId::kTargetThePlayer, {}, 200);
    target.transitions[0] = AI::when(2, {});
    // A leap of half a second to the point at full forward speed.
    AI::Behaviour leap = AI::step(2, AIId::kJumpToPoint, {kJumperPoint, 30, 100, 0, 0}, 200);
    leap.transitions[0] =
        AI::when(3, {{AIId::kTimeInBehaviourIn, 45, AIId::kForever}, {AIId::kLevelWithTarget}});
    leap.transitions[1] = AI::when(3, {{AIId::kOutOfAirBreakFall}});
    AI::Behaviour approach = AI::step(3, AIId::kWalkNearTarget, {0, 0, 100, 100, 0}, 200);
    approach.transitions[0] = AI::when(4, {{AIId::kHealthPercentIn, 0, 50}});
    approach.transitions[1] = AI::when(2, {{AIId::kAboveOrBelowTarget}});
    AI::Behaviour backAway = AI::step(4, AIId::kBackAway, {60, 0, 0, 0, 0}, 200);
    backAway.transitions[0] = AI::when(5, {{AIId::kTimeInBehaviourIn, 60, AIId::kForever}});
    // Back for the end, whatever its health.
    AI::Behaviour returns = AI::step(5, AIId::kWalkNearTarget, {0, 0, 100, 100, 0}, 200);
    ai.behaviours = {target, leap, approach, backAway, returns};
    return ai.pack();
}

std::vector<std::uint8_t> BossAIData() {
    AI ai;
    ai.personalRadius = 1.0f;
    ai.listedActions = {"Slash"};
    AI::Behaviour target = AI::step(1, AIId::kTargetThePlayer, {}, 200);
    target.transitions[0] = AI::when(2, {});
    AI::Behaviour leap = AI::step(2, AIId::kJumpToPoint, {kBossPoint, 40, 100, 0, 0}, 200);
    leap.transitions[0] =
        AI::when(3, {{AIId::kTimeInBehaviourIn, 60, AIId::kForever}, {AIId::kLevelWithTarget}});
    AI::Behaviour approach = AI::step(3, AIId::kWalkNearTarget, {0, 0, 120, 100, 0}, 200);
    approach.transitions[0] = AI::when(4, {{AIId::kTargetDistanceIn, 0, 200}});
    // The slash, turning to her at ten degrees a frame; then a breath before the next.
    AI::Behaviour slash = AI::step(4, AIId::kFirstListedAction, {0, 0, 1, 10, 0}, 200);
    slash.transitions[0] = AI::when(3, {{AIId::kTimeInBehaviourIn, 70, AIId::kForever}});
    ai.behaviours = {target, leap, approach, slash};
    return ai.pack();
}

std::vector<std::pair<std::string, std::string>> FeatureTalkLines() {
    return {{"vo_cp03_eko_000", "The gate is open. They are waiting beyond it."},
            {"vo_cp03_eko_001", "Keep moving. The big one will not wait long."}};
}

std::vector<std::uint8_t> FeatureTalkPack() {
    TalkPackWriter talks;
    talks.speaker("Eko");
    std::vector<TalkPackWriter::Line> lines;
    for (const auto& [name, text] : FeatureTalkLines()) {
        lines.push_back({name, 1.5f, 0});
    }
    talks.talk(kChapterTalk, lines);
    return talks.build();
}

void AddFeatureChapter(StageDataTree& tree) {
    StageDataTree::Chapter chapter;
    chapter.script = kFeatureChapter;
    chapter.stageFile = kFeatureStageFile;
    chapter.code = FeatureChapterCode();
    chapter.points = {ChapterEventPoint(kJumperPoint, 2.0f, 8.0f), ChapterEventPoint(kBossPoint, 2.0f, 7.0f),
                      ChapterEventPoint(kDestinationPoint, 2.0f, 25.0f)};
    for (int n = 0; n < kJumperCount; ++n) {
        chapter.characters.push_back(characterEntry(kJumperKind, kJumperGroup, -6.0f + 8.0f * n, 16.0f));
    }
    chapter.characters.push_back(characterEntry(kBossPlace, kBossGroup, 2.0f, 18.0f));
    chapter.partnerCode = kPartnerCode;
    tree.chapters.push_back(std::move(chapter));

    FighterSpec jumper{kJumperPawn, "Enemy", "Player", kJumperHealth, 1.7f};
    jumper.jumps = true;
    FighterSpec boss{kBossPawn, "Enemy", "Player", kBossHealth, 2.4f};
    boss.boss = true;
    boss.jumps = true;
    tree.moreEnemies.push_back({jumper, "ai_jmp", JumperAIData()});
    tree.moreEnemies.push_back({boss, "ai_boss", BossAIData(), kBossPlace});

    tree.talkPack = FeatureTalkPack();
    tree.useTalkSystem = 1;
    std::vector<CueSpec> voices;
    for (const auto& line : FeatureTalkLines()) {
        tree.boot.demoTexts.push_back(line);
        voices.push_back({line.first, 1.0});
    }
    for (auto& [sheet, cues] : tree.boot.cueSheets) {
        if (sheet == "system_voice") {
            cues.insert(cues.end(), voices.begin(), voices.end());
        }
    }
}

} // namespace TestSupport
