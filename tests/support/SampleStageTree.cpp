#include "tests/support/SampleStageTree.h"

#include "tests/support/FlowCodeWriter.h"
#include "tests/support/MenuScreenWriters.h"
#include "tests/support/StageFighters.h"
#include "tests/support/UnlockTableWriter.h"

#include <cstdio>

namespace TestSupport {

namespace {

// Flow command set indices.
constexpr int kSave = 49;
constexpr int kAppearGroup = 52;
constexpr int kGetEnemyAllDisappear = 64;
// The unlock table's key of the menu's unlocks and its kind that opens a main menu entry.
constexpr int kMenuUnlocks = 1;
constexpr int kOpenMenu = 3;

} // namespace

std::vector<std::uint8_t> SampleFightCode() {
    using W = FlowCodeWriter;
    W code(4);
    code.entry(0).add(W::kI32, "StageFrames", 1).end();
    // Group 0, over no time (mode 0): every zombie at once.
    code.entry(1).command(kSave, {0}).command(kAppearGroup, {0, 0, 0}).mov(W::kI32, "FlowStep", 2).end();
    code.entry(2)
        .command(kGetEnemyAllDisappear)
        .ifJump(W::kI32, W::kEq, "ReturnValue", 1, "fighting")
        .mov(W::kI32, "MissionSuccess", 1)
        .mov(W::kI32, "FlowStep", 3)
        .label("fighting")
        .end();
    code.entry(3).end();
    return code.build();
}

StageDataTree SampleStageTree() {
    StageDataTree tree;
    tree.storyCode = SampleFightCode();
    // A first run's menu opens the story entry.
    tree.moreDocuments.push_back(
        {"Unlock", "Table", UnlockTableWriter().entry(kMenuUnlocks, kOpenMenu, {0, 0, 0}).build()});
    // The chapter a cleared first chapter leads to.
    tree.moreStoryScripts = {"cp02_lv00spt"};
    tree.boot.commonEffects = HitEffectBlock();
    // The result counts a clear within the par time and every ten-hit combo.
    tree.scoreWeights = {{"TimeScore0", 1000},  {"TimeScore1", 800}, {"TimeScore2", 600},
                         {"TimeScore3", 400},   {"TimeScore4", 200}, {"TimeScore5", 100},
                         {"ViolentScore9", 300}};
    tree.boot.screens.emplace_back("MainMenu", MainMenuScreenWriter());
    tree.boot.screens.emplace_back("GameMode", GameModeScreenWriter());
    tree.boot.screens.emplace_back("Result", ResultScreenWriter());
    tree.enemies.clear();
    // Three rows of ten, 8 to 14 metres in front of the start point (2, 0, 3), two metres apart.
    for (int n = 0; n < kSampleEnemyCount; ++n) {
        const float x = -7.0f + 2.0f * static_cast<float>(n % 10);
        const float z = 11.0f + 3.0f * static_cast<float>(n / 10);
        tree.enemies.push_back(StageDataTree::ZombieEntry(x, 0.0f, z));
    }
    return tree;
}

std::string SampleFightScript(int rounds, int from) {
    static const float kDirections[8][2] = {{0, -1}, {0.7f, -0.7f}, {1, 0},  {0.7f, 0.7f},
                                            {0, 1},  {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}};
    std::string text = std::to_string(from) + " -\n";
    char row[128];
    for (int round = 0, frame = from + 1; round < rounds; ++round, frame += kSampleFightRound) {
        const float* d = kDirections[round % 8];
        std::snprintf(row, sizeof row, "%d - %.2f %.2f\n%d -\n%d Pad_R_Left\n%d -\n%d Pad_R_Left\n%d -\n",
                      frame, d[0], d[1], frame + 4, frame + 6, frame + 8, frame + 16, frame + 18);
        text += row;
    }
    return text;
}

} // namespace TestSupport
