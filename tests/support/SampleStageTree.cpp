#include "tests/support/SampleStageTree.h"

#include "tests/support/FlowCodeWriter.h"

namespace TestSupport {

namespace {

// Flow command set indices.
constexpr int kSave = 49;
constexpr int kAppearGroup = 52;
constexpr int kGetEnemyAllDisappear = 64;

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
    tree.enemies.clear();
    // Three rows of ten, 8 to 14 metres in front of the start point (2, 0, 3), two metres apart.
    for (int n = 0; n < kSampleEnemyCount; ++n) {
        const float x = -7.0f + 2.0f * static_cast<float>(n % 10);
        const float z = 11.0f + 3.0f * static_cast<float>(n / 10);
        tree.enemies.push_back(StageDataTree::ZombieEntry(x, 0.0f, z));
    }
    return tree;
}

} // namespace TestSupport
