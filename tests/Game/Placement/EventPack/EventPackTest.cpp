#include "Game/Placement/EventPack/EventPack.h"

#include "SampleGame/Writers/PlacementWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/Game/Placement/PlacementStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using TestSupport::placementBlock;
using TestSupport::PlacementEntryWriter;

namespace {

PlacementEntryWriter event(std::int16_t type, std::int16_t value = 0) {
    return PlacementEntryWriter().list(3).eventType(type).eventValue(value);
}

PlacementEntryWriter area(std::int16_t type, float x, float y, float z, float width, float height,
                          float depth, float yaw = 0.0f) {
    return event(type).position(x, y, z).scale(width, height, depth).rotation(0.0f, yaw, 0.0f);
}

using Stage = PlacementTest::PlacementStage;

Xellib::Vector4 g_tested{0.0f, 0.0f, 0.0f, 1.0f};
Xellib::Vector4 testedPosition() {
    return g_tested;
}

class Consumer : public IEventListener {
public:
    explicit Consumer(bool consume) : _consume(consume) {}
    bool OnEvent(CEventBase* e, std::int32_t) override {
        seen.push_back(e->GetIdentifier());
        return _consume;
    }
    std::vector<std::int32_t> seen;

private:
    bool _consume;
};

} // namespace

TEST(CAreaEvent, ContainsFromHalfBelowToItsHeightAndOnItsEdges) {
    const Stage stage({placementBlock({area(2, 1.0f, 10.0f, 1.0f, 4.0f, 2.0f, 2.0f)})});
    CEventPack pack;
    pack.Load(stage.lists, 0);
    const CAreaEvent* a = pack.FindArea(0);
    ASSERT_NE(a, nullptr);
    struct Case {
        float x, y, z;
        bool inside;
    };
    const Case cases[] = {
        {1.0f, 9.5f, 1.0f, true},    {1.0f, 9.49f, 1.0f, false},  {1.0f, 12.0f, 1.0f, true},
        {1.0f, 12.01f, 1.0f, false}, {3.0f, 10.0f, 1.0f, true},   {3.01f, 10.0f, 1.0f, false},
        {-1.0f, 10.0f, 2.0f, true},  {1.0f, 10.0f, 2.01f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a->Contains({c.x, c.y, c.z, 1.0f}), c.inside) << c.x << " " << c.y << " " << c.z;
    }
}

TEST(CAreaEvent, CornersTurnByTheYaw) {
    const float quarter = 1.5707964f;
    const Stage stage({placementBlock({area(2, 0.0f, 0.0f, 0.0f, 4.0f, 1.0f, 2.0f, quarter)})});
    CEventPack pack;
    pack.Load(stage.lists, 0);
    const CAreaEvent* a = pack.FindArea(0);
    ASSERT_NE(a, nullptr);
    // (2, 1) turned a quarter: x' = z, z' = -x.
    EXPECT_NEAR(a->GetCorners()[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(a->GetCorners()[0].z, -2.0f, 1e-5f);
    EXPECT_TRUE(a->Contains({0.9f, 0.0f, 1.9f, 1.0f}));
    EXPECT_FALSE(a->Contains({1.9f, 0.0f, 0.9f, 1.0f})) << "the long side now runs along z";
}

TEST(CEventPack, BuildsEventsByTypeWithEntryIndicesAsIdentifiers) {
    const Stage stage({
        placementBlock({event(2), event(1, 7), event(0), event(4), event(3)}),
        placementBlock({event(2), event(2), event(2)}), // sizes the areas array
        placementBlock({event(1)}, 0),                  // no area
    });
    CEventPack pack;
    pack.Load(stage.lists, 0);
    EXPECT_EQ(pack.GetAreas().Capacity(), 3u);
    EXPECT_EQ(pack.GetPoints().Capacity(), 2u);
    ASSERT_NE(pack.GetStartPoint(), nullptr);
    EXPECT_EQ(pack.GetStartPoint()->GetIdentifier(), 2);
    ASSERT_NE(pack.FindPoint(1), nullptr);
    EXPECT_TRUE(pack.FindPoint(1)->IsKind(1));
    EXPECT_EQ(pack.FindPoint(1)->GetValue(), 7);
    EXPECT_TRUE(pack.FindArea(0)->IsKind(2));
    EXPECT_TRUE(pack.FindArea(4)->IsKind(3));
    // The type-4 entry took the third area slot and answers nothing.
    EXPECT_NE(dynamic_cast<CEventAssert*>(pack.GetAreas().At(1)), nullptr);
    EXPECT_EQ(pack.FindArea(3), nullptr);
    EXPECT_EQ(pack.FindPoint(3), nullptr);

    // Another area: trailing slots stay unbuilt and are never found.
    pack.Load(stage.lists, 1);
    EXPECT_EQ(pack.GetStartPoint(), nullptr);
    EXPECT_EQ(pack.FindPoint(0), nullptr);
    EXPECT_NE(pack.FindArea(2), nullptr);
    pack.Load(stage.lists, 9);
    EXPECT_EQ(pack.FindArea(0), nullptr);
    EXPECT_EQ(pack.GetAreas().Capacity(), 3u);
}

TEST(CEventPack, NearestCoolFinishTieGoesToTheLaterArea) {
    const Stage stage({placementBlock(
        {area(3, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), area(3, -2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f),
         area(3, 5.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), area(2, 0.0f, 0.0f, 0.0f, 1, 1, 1)})});
    CEventPack pack;
    pack.Load(stage.lists, 0);
    ASSERT_NE(pack.FindNearestCoolFinishArea({0.0f, 0.0f, 0.0f, 1.0f}), nullptr);
    EXPECT_EQ(pack.FindNearestCoolFinishArea({0.0f, 0.0f, 0.0f, 1.0f})->GetIdentifier(), 1);
    EXPECT_EQ(pack.FindNearestCoolFinishArea({4.0f, 0.0f, 0.0f, 1.0f})->GetIdentifier(), 2);
}

TEST(CEventPack, HitsReachTheListenersAndAConsumedAreaIsSkippedAfterwards) {
    const Stage stage({placementBlock(
        {area(2, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f), area(2, 10.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f)})});
    CEventPack pack;
    pack.Load(stage.lists, 0);
    Consumer watcher(false);
    Consumer eater(true);
    ASSERT_TRUE(pack.AddListener(&watcher));
    ASSERT_TRUE(pack.AddListener(&eater));

    pack.UpdateAreas();
    pack.DispatchHits();
    EXPECT_EQ(watcher.seen, (std::vector<std::int32_t>{0})) << "without a provider the origin is tested";
    EXPECT_TRUE(pack.ContainsAreaEvent(0, {0.0f, 0.0f, 0.0f, 1.0f}) == false);

    const EventPositionProvider before = SwapEventPositionProvider(&testedPosition);
    EXPECT_EQ(before, nullptr);
    g_tested = {10.0f, 1.0f, 0.0f, 1.0f};
    pack.UpdateAreas();
    pack.DispatchHits();
    EXPECT_EQ(watcher.seen, (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(pack.ContainsAreaEvent(1, g_tested) == false) << "consumed";
    pack.UpdateAreas();
    pack.DispatchHits();
    EXPECT_EQ(eater.seen, (std::vector<std::int32_t>{0, 1}));
    SwapEventPositionProvider(nullptr);
}
