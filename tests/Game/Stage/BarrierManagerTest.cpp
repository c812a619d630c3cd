#include "Game/Stage/BarrierManager.h"

#include "Game/GameCom.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Xellib/Source/System/HashWrap.h"
#include "tests/Game/Script/FlowTestVariables.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class BarrierManagerTest : public EngineTest::EngineFixture {
protected:
    BarrierSetup setup(std::int32_t kind, std::int32_t number, float x = 0.0f) {
        BarrierSetup made;
        made.position = {x, 0.0f, 2.0f, 1.0f};
        made.kind = kind;
        made.number = number;
        return made;
    }
    std::int32_t active() {
        return FlowTest::read<std::int32_t>(game->GetVariables(), "IsActiveKekkai") & 0xFF;
    }
    void SetUp() override {
        EngineFixture::SetUp();
        variables.declare(game->GetVariables(), {"IsActiveKekkai"});
    }

    std::unique_ptr<CGameCom> game = std::make_unique<CGameCom>();
    FlowTest::Variables variables;
};

} // namespace

TEST(BarrierEffectName, NumberKindAndLeaving) {
    EXPECT_EQ(BarrierEffectName(3, 1, false), "BG_Barrier03_lp");
    EXPECT_EQ(CHashWrap(BarrierEffectName(3, 1, false).c_str()).GetHash(), 0xB042CFAEu);
    EXPECT_EQ(BarrierEffectName(3, 1, true), "BG_Barrier03_out");
    EXPECT_EQ(BarrierEffectName(12, 2, false), "BG_Barrier12_abs");
    EXPECT_EQ(BarrierEffectName(7, 9, false), "BG_Barrier07_abs");
}

TEST_F(BarrierManagerTest, BarriersStandByIdAndPublishWhetherOneIsActive) {
    CBarrierManager barriers;
    barriers.Appear(4, setup(2, 5));
    barriers.Update(game.get());
    ASSERT_NE(barriers.Find(4), nullptr);
    EXPECT_EQ(barriers.Find(4)->EffectName(), "BG_Barrier05_abs");
    EXPECT_EQ(active(), 0) << "kind 2 alone is no active barrier";

    barriers.Appear(7, setup(0, 1));
    barriers.Update(game.get());
    EXPECT_TRUE(barriers.Find(7)->EffectName().empty()) << "kind 0 shows nothing";
    EXPECT_EQ(active(), 1);
    auto* wall = const_cast<CBarrierComponent*>(barriers.Find(7));
    ASSERT_EQ(wall->collectComponents<XelEngine::Component::CollisionBlock>("CollisionBlock").size(), 1u);

    barriers.Appear(7, setup(1, 3, 9.0f));
    EXPECT_EQ(barriers.Find(7), wall) << "a second appear of an id is ignored";
    EXPECT_EQ(wall->getLocalPosition().x, 0.0f);

    barriers.Disappear(7, true);
    barriers.Disappear(8, true);
    barriers.Update(game.get());
    EXPECT_EQ(barriers.Find(7), nullptr);
    EXPECT_EQ(active(), 0);

    barriers.Appear(3, setup(1, 3));
    EXPECT_EQ(barriers.Find(3)->EffectName(), "BG_Barrier03_lp");
    barriers.DisappearAll();
    EXPECT_EQ(barriers.Count(), 0u);
    barriers.Update(game.get());
    EXPECT_EQ(active(), 0);
}
