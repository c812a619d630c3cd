#include "SampleGame/CombatContent.h"

#include "SampleGame/ModeContent.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/AIDataWriter.h"
#include "SampleGame/Writers/CoolFinishWriter.h"
#include "SampleGame/Writers/UnlockTableWriter.h"

#include <array>

namespace TestSupport {

std::vector<std::uint8_t> DuelistAIData(std::int32_t calmFrames) {
    using AI = AIDataWriter;
    AI ai;
    ai.personalRadius = 0.8f;
    ai.listedActions = {"Slash"};
    const std::array<std::int32_t, 5> keepClose{0, 0, 100, 100, 0};
    ai.behaviours = {
        AI::stepThen(1, AIId::kTargetThePlayer, {}, 2, {}),
        AI::stepThen(2, AIId::kWalkNearTarget, keepClose, 3,
                     {{AIId::kTimeInBehaviourIn, calmFrames, AIId::kForever}}),
        AI::stepThen(3, AIId::kWalkNearTarget, keepClose, 4, {{AIId::kTargetDistanceIn, 0, 200}}),
        // The slash, turning to her at ten degrees a frame; then a breath before the next.
        AI::stepThen(4, AIId::kFirstListedAction, {0, 0, 1, 10, 0}, 3,
                     {{AIId::kTimeInBehaviourIn, 70, AIId::kForever}}),
    };
    return ai.pack();
}

std::vector<std::uint8_t> CombatCoolFinishDocument() {
    CoolFinishWriter document;
    for (const char* heroine : {"pl00_eko", "pl01_venn", "pl02_oru"}) {
        document.attacker(heroine, {{.target = kDuelistPawn,
                                     .attackerAction = "Finish",
                                     .targetAction = std::string(kDuelistFinishedAction)}});
    }
    return document.build();
}

void AddCombatUnlocks(UnlockTableWriter& table) {
    table.entry(kResultUnlocks, kOpenMission, {kCombatMission, 0, 0}).condition(kChapterRanked, {0, 0, 0});
}

void AddCombatContent(StageDataTree& tree) {
    // The next character kind after those the tree has.
    const auto kind =
        static_cast<std::int16_t>(StageDataTree::kZombieKind + 1 + static_cast<int>(tree.moreEnemies.size()));
    StageDataTree::Chapter mission;
    mission.script = kCombatScript;
    mission.stageFile = kCombatStageFile;
    // Placed at once half a second in, the mission won once all are down and gone.
    mission.code = MissionCode();
    for (int n = 0; n < kDuelistCount; ++n) {
        const float x = 1.0f + static_cast<float>(n);
        mission.characters.push_back(StageDataTree::ZombieEntry(x, 0.0f, 7.0f).kind(kind).i16(0x30, kind));
    }
    tree.chapters.push_back(std::move(mission));
    // The select describes a mission by the next number's script, which the flow index must know.
    tree.moreScripts.emplace_back(kCombatNextScript, MissionCode());

    FighterSpec duelist{kDuelistPawn, "Enemy", "Player", kDuelistHealth, 1.8f};
    duelist.focusPoint = true;
    duelist.stunSeconds = kDuelistStunSeconds;
    duelist.bodyMarker = kDuelistMarker;
    duelist.moreActions = {{kDuelistFinishedAction, 40}};
    // Its actions are not the other foes': its packages are cached apart.
    duelist.packageStamp = kDuelistStamp;
    tree.moreEnemies.push_back({duelist, "ai_duel", DuelistAIData()});
    tree.moreDocuments.push_back({"Motion", "CoolFinish", CombatCoolFinishDocument()});
    tree.boot.texts.push_back({0, "GAMEOVER_DIALOG", kGameOverQuestion});
    for (const char* line : kCoolFinishIcon) {
        tree.boot.texts.push_back({0, "COOLFINISH_ICON", line});
    }
    // The sound the cool-finish marker makes as it picks a duelist.
    for (auto& [sheet, cues] : tree.boot.cueSheets) {
        if (sheet == "system") {
            cues.push_back({"cool_finish_start", 0.5});
        }
    }
}

std::string CombatRoad() {
    std::string text = "0 -\n" + RoadTaps("Pad_R_Up", 10, kCombatMenuFrom - 20, 30);
    // The survival entry, its select, past its tutorial, two entries right onto the duel, its question's
    // yes; the character select's start button and its yes.
    text += RoadPush("Pad_L_Down", 1020) + RoadPush("Pad_R_Down", 1060) + RoadPush("Pad_R_Down", 1120) +
            RoadPush("Pad_L_Right", 1180) + RoadPush("Pad_L_Right", 1210) + RoadPush("Pad_R_Down", 1250) +
            RoadPush("Pad_R_Down", 1310) + RoadPush("Pad_L_Up", 1390) + RoadPush("Pad_R_Down", 1430) +
            RoadPush("Pad_R_Down", 1490);
    // The fight: the lock-on first, then rounds of the combo, then strikes each followed in its cool frame,
    // then the finish (attack held, jump pressed). Each round begins with a touch of the stick, which ends
    // the last attack; locked on, she keeps facing her foe.
    text += RoadPush("Pad_L1", kCombatFightFrom);
    int frame = kCombatFightFrom + 20;
    text += SampleFightScript(kCombatSlashRounds, frame);
    frame += 1 + kCombatSlashRounds * kSampleFightRound;
    const auto touch = [&text](int at) {
        text += std::to_string(at) + " - 0.00 -1.00\n" + std::to_string(at + 2) + " -\n";
    };
    for (int round = 0; round < kCombatStrikeRounds; ++round, frame += kSampleFightRound) {
        touch(frame);
        text += RoadPush("Pad_R_Up", frame + 6) + RoadPush("Pad_R_Left", frame + 6 + kCombatCoolInputAt);
    }
    touch(frame);
    text += std::to_string(frame + 6) + " Pad_R_Left\n" + std::to_string(frame + 8) +
            " Pad_R_Left+Pad_R_Down\n" + std::to_string(frame + 12) + " -\n";
    // The duelists strike her down; the cancel button answers the game over's question as its second
    // button does, and continues (before the question and after it the taps do nothing).
    text += RoadTaps("Pad_R_Right", kCombatAnswerFrom, kCombatAnswerTo, 40);
    // Back in play, she fights again.
    text += SampleFightScript(2, kCombatResumedFightFrom);
    return text;
}

} // namespace TestSupport
