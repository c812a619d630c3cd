#include "Game/Stage/BarrierManager.h"

#include "Game/Context/GameCom.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/PolyDataWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/HashWrap.h"
#include "tests/Game/Script/FlowTestVariables.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::CollisionBlock;

std::vector<std::string> g_cues;

XelEngine::Component::ComponentBase* recordCue(const char* cue, const char* track,
                                               XelEngine::Component::IAudioEndListener*, bool positional) {
    g_cues.push_back(std::string(cue) + "@" + track + (positional ? " 3d" : ""));
    return nullptr;
}

// A wall over x -5..5, y 0..5 in the plane z = 0, facing -z.
std::vector<std::uint8_t> wallImage() {
    TestSupport::PolyDataSpec spec;
    spec.names.push_back({"wall", 0});
    spec.addFace(0, {{-5.0f, 0.0f, 0.0f}, {-5.0f, 5.0f, 0.0f}, {5.0f, 5.0f, 0.0f}, {5.0f, 0.0f, 0.0f}});
    return TestSupport::writePolyData(spec);
}

class BarrierManagerTest : public EngineTest::ArenaFixture {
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
        ArenaFixture::SetUp();
        variables.declare(game->GetVariables(), {"IsActiveKekkai"});
        g_cues.clear();
        SoundManager::SetEngineAudioHooks({.createAudioPlay = &recordCue});
    }
    void TearDown() override {
        SoundManager::SetEngineAudioHooks({});
        ArenaFixture::TearDown();
    }
    // The effects standing once the deletions of the frame are done: name, then " loop" when looping.
    std::vector<std::string> effects() {
        manager->deleteQueued();
        std::vector<std::string> names;
        for (XelEngine::Component::ComponentBase* component : manager->getComponents("EffectObject")) {
            const auto& request = static_cast<XelEngine::EffectObject*>(component)->request();
            names.push_back(request.name + (request.loop != 0 ? " loop" : ""));
        }
        return names;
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

TEST_F(BarrierManagerTest, EffectsLoopWhileUpAndOnlyKindOneLeavesWithItsOutEffect) {
    CBarrierManager barriers;
    barriers.Appear(1, setup(1, 3));
    barriers.Appear(2, setup(0, 4));
    barriers.Appear(3, setup(2, 5));
    EXPECT_EQ(effects(), (std::vector<std::string>{"BG_Barrier03_lp loop", "BG_Barrier05_abs loop"}));
    barriers.Disappear(1, false);
    EXPECT_EQ(effects(), (std::vector<std::string>{"BG_Barrier05_abs loop", "BG_Barrier03_out"}));
    barriers.Disappear(2, false);
    barriers.Disappear(3, false);
    EXPECT_EQ(effects(), (std::vector<std::string>{"BG_Barrier03_out"})) << "kinds 0 and 2 leave quietly";
}

TEST_F(BarrierManagerTest, CuesOfOneFramePlayAtTheNextUpdateTheAppearCueFirst) {
    CBarrierManager barriers;
    BarrierSetup sounding = setup(1, 3);
    sounding.sound = 1;
    barriers.Appear(1, sounding);
    barriers.Update(game.get());
    EXPECT_EQ(g_cues, (std::vector<std::string>{"obj_barrier_appear@engine_se_2d"}));
    g_cues.clear();

    barriers.Disappear(1, true);
    barriers.Appear(2, sounding);
    EXPECT_TRUE(g_cues.empty());
    barriers.Update(game.get());
    EXPECT_EQ(g_cues, (std::vector<std::string>{"obj_barrier_appear@engine_se_2d",
                                                "obj_barrier_disappear@engine_se_2d"}));
    g_cues.clear();
    barriers.Update(game.get());
    barriers.Disappear(9, false);
    barriers.Appear(2, sounding);
    barriers.Update(game.get());
    EXPECT_TRUE(g_cues.empty()) << "played once; silent removal; an id already up is ignored";
}

// The touch pack's first polygon file shapes every barrier, and a body walking into one is pushed back
// by the engine's frame while the barrier stays put.
TEST_F(BarrierManagerTest, TheTouchPacksPolygonDataBlocksBodiesInTheFrame) {
    TestSupport::TempDir dir{true};
    TestSupport::PolyDataSpec floor;
    floor.names.push_back({"floor", 0});
    floor.addFace(0,
                  {{-5.0f, -1.0f, -5.0f}, {-5.0f, -1.0f, 5.0f}, {5.0f, -1.0f, 5.0f}, {5.0f, -1.0f, -5.0f}});
    TestSupport::writeBytes("GameData/barrier_touch.cat",
                            TestSupport::DataPackWriter()
                                .add("readme", "bin", {1, 2, 3, 4})
                                .add("wall", "qch", wallImage())
                                .add("floor", "qch", TestSupport::writePolyData(floor))
                                .build());
    TestSupport::writeBytes("GameData/no_touch.cat",
                            TestSupport::DataPackWriter().add("x", "bin", {0}).build());
    CFileCatalog catalog;
    catalog.Initialize(0x100000);
    const CFileCatalog::Entry* touch = catalog.Request("barrier_touch", "cat", "barrier_touch.cat", true);
    const CFileCatalog::Entry* none = catalog.Request("no_touch", "cat", "no_touch.cat", true);
    ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));

    CBarrierManager barriers;
    testing::internal::CaptureStdout();
    barriers.SetTouchData(none);
    EXPECT_EQ(barriers.GetPolyData(), nullptr);
    barriers.SetTouchData(nullptr);
    EXPECT_EQ(barriers.GetPolyData(), nullptr);
    testing::internal::GetCapturedStdout();
    barriers.SetTouchData(touch);
    ASSERT_NE(barriers.GetPolyData(), nullptr);

    BarrierSetup at = setup(0, 0);
    at.position = {0.0f, 0.0f, 0.0f, 1.0f};
    barriers.Appear(1, at);
    const auto blocks =
        const_cast<CBarrierComponent*>(barriers.Find(1))->collectComponents<CollisionBlock>("CollisionBlock");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_STREQ(blocks[0]->getUserName(), "barrier_col");
    EXPECT_EQ(blocks[0]->group, 1u);
    EXPECT_EQ(blocks[0]->mask, 1u);
    EXPECT_EQ(blocks[0]->blockData().isStatic, 1);
    EXPECT_EQ(blocks[0]->blockData().groundAware, 0);

    XelEngine::GameObject* walker = nullptr;
    XelEngine::createGameObject(manager.get(), walker);
    walker->setLocalPosition({0.0f, 1.0f, -0.5f, 1.0f});
    auto* body = XelEngine::createComponent<CollisionBlock>(false);
    walker->attachChild(body);
    body->setSphere(1.0f);
    created.push_back(walker);
    created.push_back(body);
    manager->update(1.0f);
    manager->sync();
    EXPECT_NEAR(walker->getLocalPosition().z, -1.0f, 1e-3f) << "pushed out of the wall";
    EXPECT_NEAR(walker->getLocalPosition().y, 1.0f, 1e-3f) << "the floor further down is not the shape";
    EXPECT_EQ(barriers.Find(1)->getLocalPosition().z, 0.0f);
}
