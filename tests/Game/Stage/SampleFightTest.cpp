#include "tests/support/SampleStageTree.h"

#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Game/Stage/FightingStageFixture.h"
#include "tests/support/InputScript.h"
#include "tests/support/StageFighters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

using TestSupport::InputScript;
using TestSupport::ScriptedPad;

std::map<std::string, std::vector<char>> filesUnder(const std::filesystem::path& root) {
    std::map<std::string, std::vector<char>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream file(entry.path(), std::ios::binary);
            files[std::filesystem::relative(entry.path(), root).generic_string()] =
                std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

TEST(SampleStageTree, IsTheSameByteForByteOnEveryRun) {
    TestSupport::TempDir first(true);
    TestSupport::TempDir second(true);
    TestSupport::SampleStageTree().write(first.path());
    TestSupport::SampleStageTree().write(second.path());
    const auto a = filesUnder(first.path());
    const auto b = filesUnder(second.path());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        ASSERT_NE(other, b.end()) << name;
        EXPECT_TRUE(bytes == other->second) << name << " differs";
    }
}

// The first chapter of the sample set, played by input only: the flow places the thirty zombies, their
// AI walks them up to the heroine, the script turns her and swings her combos, every hit plays the hit
// effect and takes health, the zombies die and go, and the flow reports the mission's success.
class SampleFight : public StageTest::FightingStage {
protected:
    void SetUp() override {
        FightingStage::SetUp();
        tree = TestSupport::SampleStageTree();
    }
};

TEST_F(SampleFight, TheHeroineDefeatsEveryZombieByInputAndTheFlowReportsSuccess) {
    ASSERT_NE(fight(), nullptr);
    EXPECT_NE(XelEngine::EffectManager::getInstance()->findEffect(Xellib::hashName(TestSupport::kHitEffect)),
              nullptr)
        << "the hit effect is registered from \"game_common\"";
    CEnemyManager* enemies = CEnemyManager::GetCurrent();
    ASSERT_NE(enemies, nullptr);
    TPawn* heroine = game().playerPawn;
    ASSERT_NE(heroine, nullptr);

    struct Seen {
        Xellib::Vector4 start;
        float farthest = 0.0f;
        int hits = 0;
        bool dead = false;
    };
    std::map<TPawn*, Seen> zombies;
    int effects = 0;
    int chained = 0;
    heroine->Bind("ChainCombo", [&chained](void*) {
        ++chained;
        return false;
    });
    ScriptedPad pad(InputScript::parse(TestSupport::SampleFightScript(60)));
    for (int frame = 0; frame < 20000 && game().GetVar("MissionSuccess") == 0 && !pad.finished(); ++frame) {
        for (TPawn* pawn : enemies->LivePawns(-1)) {
            if (zombies.count(pawn) != 0) {
                continue;
            }
            Seen& seen = zombies[pawn];
            seen.start = pawn->GetTrans();
            pawn->Bind("HitDamage", [&seen](void*) {
                ++seen.hits;
                return false;
            });
            pawn->Bind("Dead", [&seen](void*) {
                seen.dead = true;
                return false;
            });
        }
        for (auto& [pawn, seen] : zombies) {
            if (!seen.dead) {
                seen.farthest = std::max(seen.farthest, StageTest::planar(pawn->GetTrans(), seen.start));
            }
        }
        scriptFrame(pad);
        effects = std::max(effects, XelEngine::EffectManager::getInstance()->slotsInUse());
    }
    EXPECT_EQ(zombies.size(), static_cast<std::size_t>(TestSupport::kSampleEnemyCount));
    int walked = 0;
    int dead = 0;
    for (const auto& [pawn, seen] : zombies) {
        walked += seen.farthest > 1.0f ? 1 : 0;
        dead += seen.dead ? 1 : 0;
        EXPECT_GE(seen.hits, 2) << "50 health takes two hits of 25";
    }
    EXPECT_EQ(walked, TestSupport::kSampleEnemyCount) << "each zombie walks by its AI";
    EXPECT_EQ(dead, TestSupport::kSampleEnemyCount);
    EXPECT_GT(effects, 0) << "hits play the hit effect";
    EXPECT_GT(chained, 0) << "the second press chains Slash2";
    EXPECT_EQ(game().GetVar("MissionSuccess"), 1) << "after " << pad.frame() << " frames";
}

} // namespace
