#include "SampleGame/EnemyAIContent.h"

#include "SampleGame/EffectContent.h"
#include "SampleGame/ModeContent.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/StageChapterContent.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/AIDataWriter.h"
#include "SampleGame/Writers/FlowCodeWriter.h"

#include <utility>

namespace TestSupport {

namespace {

using AI = AIDataWriter;
using Conditions = std::vector<AI::Condition>;

// The condition ids the warband's data tests.
namespace Is {
constexpr std::int32_t kNever = -1;
constexpr std::int32_t kHealthPercentIn = 3;
constexpr std::int32_t kTargetAttacking = 5;
constexpr std::int32_t kTargetIdle = 6;
constexpr std::int32_t kTargetStrikingBy = 7;
constexpr std::int32_t kTargetBlown = 8;
constexpr std::int32_t kTargetDown = 9;
constexpr std::int32_t kHasTarget = 10;
constexpr std::int32_t kTargetBearingIn = 11;
constexpr std::int32_t kTargetElevationIn = 12;
constexpr std::int32_t kTargetDistanceIn = 13;
constexpr std::int32_t kTimeInBehaviourIn = 14;
constexpr std::int32_t kAgeAtLeast = 15;
constexpr std::int32_t kGroupSecondsAtLeast = 16;
constexpr std::int32_t kDamageAtLeast = 17;
constexpr std::int32_t kLevelIn = 18;
constexpr std::int32_t kOnGround = 20;
constexpr std::int32_t kNeutralOrEnding = 21;
constexpr std::int32_t kMotionEnding = 22;
constexpr std::int32_t kComboOpen = 23;
constexpr std::int32_t kOnScreen = 24;
constexpr std::int32_t kOffScreen = 25;
constexpr std::int32_t kCameraBearingIn = 26;
constexpr std::int32_t kPartWhole = 27;
constexpr std::int32_t kStill = 28;
constexpr std::int32_t kNotTurning = 29;
constexpr std::int32_t kChance = 30;
constexpr std::int32_t kByTransition = 31;
constexpr std::int32_t kStartsBelow = 32;
constexpr std::int32_t kRegisteredAtMost = 34;
constexpr std::int32_t kPlayerNearer = 35;
constexpr std::int32_t kFirstPhase = 36;
constexpr std::int32_t kSecondPhase = 37;
constexpr std::int32_t kBerserk = 38;
constexpr std::int32_t kOverBerserk = 39;
constexpr std::int32_t kBattleGroup = 40;
constexpr std::int32_t kExtraGroup = 41;
constexpr std::int32_t kAuraOne = 42;
constexpr std::int32_t kAuraTwo = 43;
constexpr std::int32_t kAuraThree = 44;
constexpr std::int32_t kNoAura = 45;
constexpr std::int32_t kAttackersAround = 46;
constexpr std::int32_t kNeighboursAtLeast = 47;
constexpr std::int32_t kAroundPlayerAtLeast = 48;
constexpr std::int32_t kNeighboursAtMost = 49;
constexpr std::int32_t kAroundPlayerAtMost = 50;
} // namespace Is

// The action ids.
namespace Do {
constexpr std::int32_t kWait = 0;
constexpr std::int32_t kNeutral = 1;
constexpr std::int32_t kDropTarget = 2;
constexpr std::int32_t kTargetPlayer = 3;
constexpr std::int32_t kChooseTarget = 4;
constexpr std::int32_t kWalkOffset = 6;
constexpr std::int32_t kWalkToPoint = 8;
constexpr std::int32_t kTurnToYaw = 9;
constexpr std::int32_t kWalkNearTarget = 10;
constexpr std::int32_t kTurnToTarget = 11;
constexpr std::int32_t kBerserk = 77;
constexpr std::int32_t kOverBerserk = 78;
constexpr std::int32_t kCalm = 79;
constexpr std::int32_t kSecondPhase = 80;
constexpr std::int32_t kJoinBattle = 81;
constexpr std::int32_t kJoinExtra = 82;
constexpr std::int32_t kTurnAtRandom = 83;
constexpr std::int32_t kCircle = 84;
constexpr std::int32_t kCircleBack = 85;
constexpr std::int32_t kBackAway = 86;
constexpr std::int32_t kWander = 87;
constexpr std::int32_t kSummon = 88;
} // namespace Do

constexpr std::int32_t kForever = AIId::kForever;
// The event points of the walker's post and of the wall in its way: a point is known by its place in the
// area's list, after the start point.
constexpr std::int16_t kPostPoint = 1;
constexpr std::int16_t kWallPoint = 2;

// Records chosen by their start conditions (the rest always hold) or, with none given, only entered by a
// transition; each transition is a next id and the conditions that must all hold.
struct Record {
    std::int32_t id;
    std::int32_t action;
    std::array<std::int32_t, 5> parameters;
    std::vector<std::pair<std::int32_t, Conditions>> transitions;
    Conditions start = {{Is::kNever}};
};

std::vector<AI::Behaviour> behaviours(std::int32_t keyBase, const std::vector<Record>& records) {
    std::vector<AI::Behaviour> made;
    for (const Record& record : records) {
        AI::Behaviour b;
        b.key = keyBase + record.id;
        b.id = record.id;
        b.action = record.action;
        b.parameters = record.parameters;
        for (std::size_t i = 0; i < record.start.size() && i < b.start.size(); ++i) {
            b.start[i] = record.start[i];
        }
        for (std::size_t i = 0; i < record.transitions.size() && i < b.transitions.size(); ++i) {
            b.transitions[i] = AI::when(record.transitions[i].first, record.transitions[i].second);
        }
        made.push_back(b);
    }
    return made;
}

const Conditions kAlways = {{0}};

// The placement entry of a warband foe of the kind, facing -z.
PlacementEntryWriter foeEntry(std::int16_t kind, float x, float z) {
    return StageDataTree::ZombieEntry(x, 0.0f, z).kind(kind).i16(0x30, kind);
}

} // namespace

std::vector<std::uint8_t> CallerAIData(std::int32_t impKind) {
    AI ai;
    ai.personalRadius = 1.0f;
    ai.summons[0] = {1, impKind, 0, kWarbandBand};
    const auto radius = static_cast<std::int32_t>(kWarbandBandRadius * 100.0f);
    ai.behaviours = behaviours(
        700, {
                 {1, Do::kTargetPlayer, {}, {{2, {}}}, kAlways},
                 // It watches her; a second in, while no more than two foes press her and the field is not
                 // crowded yet, it calls its band round her.
                 {2,
                  Do::kTurnToTarget,
                  {4},
                  {{3,
                    {{Is::kTimeInBehaviourIn, 60, kForever},
                     {Is::kAroundPlayerAtMost, 300, 2},
                     {Is::kRegisteredAtMost, kWarbandPlaced}}}}},
                 {3, Do::kSummon, {1, 1, radius, 0, 0}, {{4, {}}}},
                 {4, Do::kNeutral, {}, {{5, {{Is::kNeutralOrEnding}}}, {5, {{Is::kMotionEnding}}}}},
                 // Once its band is thinned it calls again where she can see it; it backs off when she
                 // comes near.
                 {5,
                  Do::kTurnToTarget,
                  {4},
                  {{3,
                    {{Is::kTimeInBehaviourIn, 600, kForever},
                     {Is::kRegisteredAtMost, kWarbandPlaced},
                     {Is::kOnScreen}}},
                   {6, {{Is::kPlayerNearer, 500}}}}},
                 {6, Do::kBackAway, {80}, {{5, {{Is::kTargetDistanceIn, 800, kForever}}}}},
             });
    return ai.pack();
}

std::vector<std::uint8_t> ImpAIData() {
    AI ai;
    ai.personalRadius = 0.8f;
    ai.behaviours = behaviours(
        720,
        {
            // Rage, should anything make it berserk: the checks are its first choices.
            {1,
             Do::kOverBerserk,
             {},
             {{3, {{Is::kTimeInBehaviourIn, 120, kForever}}}},
             {{Is::kOverBerserk}, {Is::kOnGround}, {Is::kChance, 50}, {Is::kPartWhole, 1}}},
            {2,
             Do::kBerserk,
             {},
             {{3, {{Is::kTimeInBehaviourIn, 120, kForever}}}},
             {{Is::kBerserk}, {Is::kLevelIn, 0, 99}, {Is::kAuraOne}, {Is::kCameraBearingIn, -45, 45}}},
            {3, Do::kTargetPlayer, {}, {{4, {}}}, {{Is::kNoAura}}},
            // It circles her; too close it backs off, crowded by its fellows it steps aside, out of
            // sight it comes back into view.
            {4,
             Do::kCircle,
             {60},
             {{5, {{Is::kTargetDistanceIn, 0, 250}}},
              {6, {{Is::kNeighboursAtLeast, 200, 2}}},
              {7, {{Is::kOffScreen}, {Is::kTimeInBehaviourIn, 120, kForever}}}}},
            {5,
             Do::kBackAway,
             {60},
             {{4, {{Is::kTargetDistanceIn, 400, kForever}}},
              {4,
               {{Is::kTargetIdle}, {Is::kNeighboursAtMost, 300, 0}, {Is::kTimeInBehaviourIn, 90, kForever}}},
              {4, {{Is::kTargetStrikingBy, 10}}}}},
            {6, Do::kTurnAtRandom, {0, 360, 15}, {{8, {{Is::kNotTurning}}}}},
            {7,
             Do::kWalkNearTarget,
             {0, 0, 400, 100, 0},
             {{4, {{Is::kOnScreen}, {Is::kTargetDistanceIn, 0, 600}}}}},
            {8,
             Do::kWalkOffset,
             {0, 300, 80},
             {{4, {{Is::kStill}}}, {4, {{Is::kTimeInBehaviourIn, 180, kForever}}}}},
        });
    return ai.pack();
}

std::vector<std::uint8_t> RoverAIData() {
    AI ai;
    ai.personalRadius = 1.0f;
    // Waits of one to three seconds, walks of two to five metres, walking on after a walk two times in five.
    ai.wanders[0] = {1, 60, 180, 2.0f, 5.0f, 40};
    ai.behaviours = behaviours(
        740, {
                 // A rover in a fire aura that has roamed a minute lies low while the field is crowded.
                 {6,
                  Do::kWait,
                  {},
                  {{1, {{Is::kAroundPlayerAtMost, 1000, 4}}}},
                  {{Is::kAuraThree}, {Is::kAgeAtLeast, 3600}, {Is::kAroundPlayerAtLeast, 1000, 8}}},
                 {1, Do::kWander, {1, 10, 60}, {{2, {{Is::kPlayerNearer, 300}}}}, kAlways},
                 {2, Do::kTargetPlayer, {}, {{3, {{Is::kHasTarget, 1}}}, {1, {{Is::kHasTarget, 0}}}}},
                 // It faces her while she stays near; when she strikes it turns its back; when she goes it
                 // forgets her and wanders on.
                 {3,
                  Do::kTurnToTarget,
                  {6},
                  {{4, {{Is::kTargetAttacking}, {Is::kTargetDistanceIn, 0, 300}}},
                   {5, {{Is::kTargetDistanceIn, 600, kForever}, {Is::kTimeInBehaviourIn, 60, kForever}}},
                   {5, {{Is::kTargetDown}}}}},
                 {4, Do::kTurnToYaw, {180, 10}, {{3, {{Is::kNotTurning}}}}},
                 {5, Do::kDropTarget, {}, {{1, {{Is::kHasTarget, 0}}}}},
             });
    return ai.pack();
}

std::vector<std::uint8_t> CowardAIData() {
    AI ai;
    ai.personalRadius = 0.8f;
    ai.behaviours = behaviours(
        760,
        {
            {1, Do::kTargetPlayer, {}, {{2, {}}}, kAlways},
            // It walks up to a step in front of her; hurt, it backs away until it is eight metres off
            // (or has backed ten seconds), then watches her from afar and flees again whenever she
            // comes near.
            {2,
             Do::kWalkNearTarget,
             {0, 0, 120, 100, 0},
             {{3, {{Is::kHealthPercentIn, 0, 90}}}, {3, {{Is::kDamageAtLeast, 1}}}}},
            {3,
             Do::kBackAway,
             {100},
             {{5, {{Is::kTargetDistanceIn, 800, kForever}}}, {5, {{Is::kTimeInBehaviourIn, 600, kForever}}}}},
            {5,
             Do::kTurnToTarget,
             {5},
             {{3, {{Is::kPlayerNearer, 300}}},
              {6, {{Is::kTargetBlown}}},
              {6, {{Is::kTargetElevationIn, 30, 90}}}}},
            {6, Do::kChooseTarget, {}, {{5, {}}}},
        });
    return ai.pack();
}

std::vector<std::uint8_t> PackAIData() {
    AI ai;
    ai.personalRadius = 1.0f;
    const std::int32_t turn = kWarbandPackTurnSeconds;
    ai.behaviours = behaviours(
        780,
        {
            // It asks for a place in the battle group; refused, it waits in the extra group.
            {1,
             Do::kJoinBattle,
             {},
             {{2, {{Is::kBattleGroup}}}, {6, {{Is::kExtraGroup}, {Is::kTimeInBehaviourIn, 30, kForever}}}},
             kAlways},
            {2, Do::kTargetPlayer, {}, {{3, {}}}},
            {3, Do::kWalkNearTarget, {0, 0, 200, 90, 0}, {{9, {{Is::kTargetDistanceIn, 0, 300}}}}},
            // In the battle group it circles her for its turn, then yields its place; the second turn
            // on ends the same way.
            {9,
             Do::kCircleBack,
             {50},
             {{4, {{Is::kGroupSecondsAtLeast, turn}, {Is::kFirstPhase}}},
              {7, {{Is::kGroupSecondsAtLeast, turn}, {Is::kSecondPhase}}},
              {3, {{Is::kTargetDistanceIn, 500, kForever}}}}},
            {4, Do::kSecondPhase, {}, {{5, {}}}},
            {7, Do::kCalm, {}, {{5, {}}}},
            {5, Do::kJoinExtra, {}, {{6, {{Is::kExtraGroup}}}}},
            {6, Do::kTargetPlayer, {}, {{8, {}}}},
            // Waiting, it watches her and asks again: soon when it has not had a turn yet, late when
            // it has.
            {8,
             Do::kTurnToTarget,
             {5},
             {{1, {{Is::kTimeInBehaviourIn, 120, kForever}, {Is::kFirstPhase}, {Is::kByTransition}}},
              {1, {{Is::kTimeInBehaviourIn, 600, kForever}, {Is::kSecondPhase}, {Is::kStartsBelow, 50}}},
              {8, {{Is::kAttackersAround, 1, 4}, {Is::kComboOpen}, {Is::kAuraTwo}}}}},
        });
    return ai.pack();
}

std::vector<std::uint8_t> WalkerAIData() {
    AI ai;
    ai.personalRadius = 1.0f;
    ai.behaviours = behaviours(800, {
                                        // It makes for its post; there it turns to her and watches.
                                        {1,
                                         Do::kWalkToPoint,
                                         {kPostPoint, 100},
                                         {{2, {{Is::kStill}, {Is::kTimeInBehaviourIn, 60, kForever}}}},
                                         kAlways},
                                        {2, Do::kTargetPlayer, {}, {{3, {}}}},
                                        {3, Do::kTurnToTarget, {4}, {}},
                                    });
    return ai.pack();
}

std::vector<std::uint8_t> WarbandCode() {
    using W = FlowCodeWriter;
    W code(4);
    CountStageFrames(code);
    code.entry(1)
        .ifJump(W::kI32, W::kGe, "StageFrames", 30, "settling")
        .command(W::kSave, {0})
        .command(W::kAppearBarrier, {kWallPoint, 2, kWarbandBarrierNumber, 0})
        .command(W::kSetButtleAILimit, {1})
        .command(W::kAppearGroup, {0, 0, 0})
        .mov(W::kI32, "FlowStep", 2)
        .label("settling")
        .end();
    code.entry(2)
        .ifJump(W::kI32, W::kGe, "StageFrames", kWarbandHoldFrames, "holding")
        .mov(W::kI32, "MissionSuccess", 1)
        .mov(W::kI32, "FlowStep", 3)
        .label("holding")
        .end();
    code.entry(3).end();
    return code.build();
}

void AddEnemyAIUnlock(UnlockTableWriter& table) {
    AddMissionUnlock(table, kEnemyAIMission);
}

void AddEnemyAIMission(StageDataTree& tree) {
    // The warband's kinds follow those the tree has.
    const auto next = [&tree] {
        return static_cast<std::int16_t>(StageDataTree::kZombieKind + 1 +
                                         static_cast<int>(tree.moreEnemies.size()));
    };
    const std::int16_t caller = next();
    tree.moreEnemies.push_back(
        {{"zk60_caller", "Enemy", "Player", 300.0f, kWarbandCallerHeight}, "ai_caller", {}});
    const std::int16_t imp = next();
    tree.moreEnemies.push_back(
        {{"zk61_imp", "Enemy", "Player", 200.0f, kWarbandImpHeight}, "ai_imp", ImpAIData()});
    tree.moreEnemies.back().spec.jumps = true;
    tree.moreEnemies[static_cast<std::size_t>(caller - StageDataTree::kZombieKind - 1)].ai =
        CallerAIData(imp);
    const std::int16_t rover = next();
    tree.moreEnemies.push_back(
        {{"zk62_rover", "Enemy", "Player", 200.0f, kWarbandRoverHeight}, "ai_rover", RoverAIData()});
    const std::int16_t coward = next();
    tree.moreEnemies.push_back(
        {{"zk63_coward", "Enemy", "Player", 100.0f, kWarbandCowardHeight}, "ai_coward", CowardAIData()});
    const std::int16_t pack = next();
    tree.moreEnemies.push_back(
        {{"zk64_pack", "Enemy", "Player", 200.0f, kWarbandPackHeight}, "ai_pack", PackAIData()});
    const std::int16_t walker = next();
    tree.moreEnemies.push_back(
        {{"zk65_walker", "Enemy", "Player", 200.0f, kWarbandWalkerHeight}, "ai_walker", WalkerAIData()});
    tree.moreEnemies.back().spec.bodyMarker = kWarbandWalkerMarker;

    StageDataTree::Chapter chapter;
    chapter.script = MissionScript(kEnemyAIMission);
    chapter.stageFile = kEnemyAIStageFile;
    chapter.code = WarbandCode();
    // In placement order (the indices above): the caller far in front with an imp at its side, the rover
    // off to the left, the coward close in front, the pack to either side and the walker far off to the
    // left, behind the wall.
    chapter.characters = {foeEntry(caller, 2.0f, 16.0f),
                          foeEntry(imp, 4.0f, 15.0f),
                          foeEntry(rover, -10.0f, 12.0f),
                          foeEntry(coward, 2.0f, 7.0f),
                          foeEntry(pack, -4.0f, 10.0f),
                          foeEntry(pack, 8.0f, 10.0f),
                          foeEntry(walker, kWarbandWalkerFromX, kWarbandPostZ)};
    // The wall turned a quarter round, so that it stands across the walker's way.
    const float wallZ = kWarbandWallFromZ + 5.0f;
    chapter.points = {ChapterEventPoint(kPostPoint, kWarbandPostX, kWarbandPostZ),
                      ChapterEventPoint(kWallPoint, kWarbandWallX, wallZ).rotation(0.0f, 1.5707964f, 0.0f)};
    tree.chapters.push_back(std::move(chapter));
    tree.moreScripts.emplace_back(MissionScript(kEnemyAIMission + 1), MissionCode());
}

std::string EnemyAIRoadSteps() {
    return RoadTaps("Pad_R_Left", kWarbandSlashFrom, kWarbandSlashTo, 40);
}

} // namespace TestSupport
