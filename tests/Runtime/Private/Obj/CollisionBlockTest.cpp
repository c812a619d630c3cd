#include "Runtime/Private/Obj/CollisionBlock.h"

#include "Runtime/Private/Obj/CollisionVector.h"
#include "Runtime/Private/Obj/FieldMapObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/support/ErrorLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace CollisionTest;
using TestSupport::PolyDataSpec;
using XelEngine::ComponentManager;
using XelEngine::FieldMapObject;
using XelEngine::Component::CollisionBlock;
using XelEngine::Component::FieldCollisionBlockTop;
using XelEngine::Component::HitEntry;
using XelEngine::Component::HitList;

std::vector<std::uint8_t> floorImage(float y, float x0, float x1) {
    PolyDataSpec spec;
    spec.names.push_back({"floor", 0});
    spec.addFace(0, floorCorners(y, x0, x1, -5, 5));
    return TestSupport::writePolyData(spec);
}

class CollisionBlockTest : public CollisionFixture {
protected:
    CollisionBlock* ball(const Vector4& at, float radius = 1.0f) {
        auto* b = body<CollisionBlock>(at);
        b->setSphere(radius);
        b->updateShapeTransform();
        return b;
    }
    static Vector4 moveOf(CollisionBase* c) { return c->getRoot()->getMove(); }
    FieldMapObject* field() {
        auto* f = XelEngine::createComponent<FieldMapObject>(false);
        f->requestStart(true);
        created.insert(created.begin(), f);
        return f;
    }
};

TEST_F(CollisionBlockTest, EqualBodiesShareTheOverlapAndPowerZeroPushesNobody) {
    struct Case {
        const char* name;
        float powerA;
        float expectedA, expectedB;
    } cases[] = {
        {"equal", 1.0f, -0.25f, 0.25f},
        {"A without power", 0.0f, -0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionBlock* a = ball({0, 0, 0, 1});
        CollisionBlock* b = ball({1.5f, 0, 0, 1});
        EXPECT_EQ(a->mask, 1u);
        EXPECT_EQ(a->group, 3u);
        a->blockData().pushPower = c.powerA;
        ComponentManager::testCollisionPair(a, b);
        EXPECT_NEAR(moveOf(a).x, c.expectedA, 1e-5f);
        EXPECT_NEAR(moveOf(b).x, c.expectedB, 1e-5f);
        EXPECT_EQ(a->blockData().pushAccum.x, 0.0f) << "reset after the application";
    }
}

TEST_F(CollisionBlockTest, LocksKeepTheLengthOnTheFreeAxes) {
    struct Case {
        const char* name;
        bool x, y, z;
        Vector4 expected;
    } cases[] = {
        {"no lock", false, false, false, {0.2071068f, 0.2071068f, 0}},
        {"Y locked", false, true, false, {0.2928932f, 0, 0}},
        {"all locked", true, true, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionBlock* a = ball({0, 0, 0, 1});
        CollisionBlock* b = ball({1, 1, 0, 1});
        b->setAxisLocks(c.x, c.y, c.z);
        ComponentManager::testCollisionPair(a, b);
        EXPECT_NEAR(moveOf(b).x, c.expected.x, 1e-5f);
        EXPECT_NEAR(moveOf(b).y, c.expected.y, 1e-5f);
    }
}

TEST_F(CollisionBlockTest, TheFieldPushesWithFullShareAndIsNeverPushed) {
    FieldMapObject* map = field();
    const auto image = floorImage(0, -5, 5);
    map->addCollision(image.data(), image.size(), "ground");
    FieldCollisionBlockTop* top = map->firstCollisionBlock();
    ASSERT_NE(top, nullptr);
    CollisionBlock* body = ball({0, 0.5f, 0, 1});
    body->blockData().pushResistance = 5.0f;
    top->selectCandidates(body);
    ASSERT_EQ(top->candidates().size(), 1u);
    ComponentManager::testCollisionPair(top, body);
    EXPECT_NEAR(moveOf(body).y, 0.5f, 1e-4f);
    EXPECT_EQ(XelEngine::Component::CollisionVector::lengthSq(map->getMove()), 0.0f);
}

// The top answers the end-sphere queries of a capsule for its blocks, so capsule bodies stand on
// the field like spheres do; of two blocks the deeper contact counts.
TEST_F(CollisionBlockTest, CapsuleBodiesMeetTheFieldThroughItsTop) {
    FieldMapObject* map = field();
    const auto ground = floorImage(0, -5, 5);
    const auto step = floorImage(0.3f, -5, 5);
    map->addCollision(ground.data(), ground.size(), "ground");
    FieldCollisionBlockTop* top = map->firstCollisionBlock();
    ASSERT_NE(top, nullptr);
    auto* body = this->body<CollisionBlock>({0, 1.3f, 0, 1});
    body->setCapsule(0.5f, 3.0f);
    body->updateShapeTransform();
    top->selectCandidates(body);
    HitList onBody, onField;
    ASSERT_TRUE(top->checkCollision(body, &onBody, &onField));
    EXPECT_NEAR(onBody.point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(onBody.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(onField.normal.y, -1.0f, 1e-4f);
    ComponentManager::testCollisionPair(top, body);
    EXPECT_NEAR(moveOf(body).y, 0.2f, 1e-4f);
    body->getRoot()->cancelMove();

    map->addCollision(step.data(), step.size(), "step");
    top->selectCandidates(body);
    ASSERT_EQ(top->candidates().size(), 2u);
    XelEngine::Component::CollisionContact contact;
    ASSERT_TRUE(top->nearestSphereQuery({0, 0.3f, 0, 1}, 0.5f, contact));
    EXPECT_NEAR(contact.point.y, 0.3f, 1e-4f);
    // High above the field nothing is found.
    body->getRoot()->setLocalPosition({0, 9, 0, 1});
    body->updateShapeTransform();
    EXPECT_FALSE(top->checkCollision(body, nullptr, nullptr));
}

TEST_F(CollisionBlockTest, FaceContactsKeepTheLargestPushPerDirection) {
    const auto image = floorImage(-3, -5, 5);
    auto* wall = body<CollisionBlock>({0, 0, 0, 1});
    ASSERT_TRUE(wall->setPolyData(image.data(), image.size()));
    wall->blockData().isStatic = 1;
    CollisionBlock* q = ball({0, 0, 0, 1});
    struct Case {
        const char* name;
        std::vector<HitEntry> entries;
        float expectedX;
    } cases[] = {
        {"opposite cancel",
         {{{-0.5f, 0, 0, 1}, {-1, 0, 0, 0}, 2, 0}, {{0.5f, 0, 0, 1}, {1, 0, 0, 0}, 2, 0}},
         0.0f},
        {"same way count once",
         {{{-0.5f, 0, 0, 1}, {-1, 0, 0, 0}, 2, 0}, {{-0.7f, 0, 0, 1}, {-1, 0, 0, 0}, 2, 0}},
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitList hits;
        for (const HitEntry& e : c.entries) {
            hits.append(e);
        }
        hits.partner = q;
        wall->resolveField(hits);
        EXPECT_NEAR(q->blockData().pushAccum.x, c.expectedX, 1e-5f);
        q->blockData().pushAccum = {0, 0, 0, 1};
    }
}

TEST_F(CollisionBlockTest, APlaneCrossedAtTheStartIsIgnored) {
    const auto image = floorImage(-3, -5, 5);
    auto* floor = body<CollisionBlock>({0, 0, 0, 1});
    ASSERT_TRUE(floor->setPolyData(image.data(), image.size()));
    floor->blockData().isStatic = 1;
    for (const bool crossedAtStart : {true, false}) {
        SCOPED_TRACE(crossedAtStart ? "behind at the start" : "came from above");
        auto* q = body<CollisionBlock>({0, 0, 0, 1});
        const Vector4 start = crossedAtStart ? Vector4{0, 0, 0, 1} : Vector4{0, 2, 0, 1};
        q->setSweptSphere(1.0f, &start);
        HitList hits;
        hits.append({{0, 0.5f, 0, 1}, {0, -1, 0, 0}, 2, 0}); // the plane is above the centre
        hits.partner = q;
        floor->resolveField(hits);
        EXPECT_NEAR(q->blockData().pushAccum.y, crossedAtStart ? 0.0f : 1.5f, 1e-5f);
    }
}

TEST_F(CollisionBlockTest, FieldBlocksAreFoundAndRaysKeepTheNearest) {
    FieldMapObject* map = field();
    auto* box = XelEngine::createComponent<CollisionBase>(true);
    map->attachChild(box);
    box->setLocalPosition({0, -5, 0, 1});
    box->setBox({2, 2, 2, 0});
    EXPECT_EQ(map->addCollision(nullptr, 0, "none"), nullptr);
    EXPECT_EQ(EngineTest::reports(), (std::vector<std::string>{"colData@102"}));
    const auto ground = floorImage(0, -5, 5);
    const auto high = floorImage(2, 10, 20);
    map->addCollision(ground.data(), ground.size(), "ground");
    FieldCollisionBlockTop* top = map->firstCollisionBlock();
    map->addCollision(high.data(), high.size(), "high");
    EXPECT_EQ(map->firstCollisionBlock(), top);
    EXPECT_EQ(top->mask, 2u);
    EXPECT_EQ(top->group, 2u);
    EXPECT_EQ(top->blockData().isStatic, 1);
    EXPECT_EQ(top->blockData().groundAware, 1);
    EXPECT_EQ(top->blocks().size(), 2u);
    CollisionBlock* found = map->findCollisionBlock("high");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->group, 2u);
    EXPECT_EQ(map->findCollisionBlock("nothing"), nullptr);

    EXPECT_TRUE(map->castRay({0, 10, 0, 1}, {0, -10, 0, 1}, nullptr));
    HitList out;
    ASSERT_TRUE(map->castRay({0, 10, 0, 1}, {0, -10, 0, 1}, &out));
    EXPECT_NEAR(out.point.y, 0.0f, 1e-4f);
    EXPECT_FALSE(map->castRay({30, 10, 0, 1}, {30, -10, 0, 1}, &out));

    // A selection for a partner in no block's mask leaves the top without candidates.
    CollisionBase probe;
    probe.group = 1;
    top->selectCandidates(&probe);
    EXPECT_TRUE(top->candidates().empty());
    top->selectCandidates(nullptr);
    EXPECT_EQ(top->candidates().size(), 2u);
}

// A floor whose polygon data does not hold together (a vertex count past the file) is refused with a
// line: nothing stands on it.
TEST_F(CollisionBlockTest, AFloorWhoseDataDoesNotHoldTogetherIsRefusedWithALine) {
    FieldMapObject* map = field();
    std::vector<std::uint8_t> broken = floorImage(0, -5, 5);
    const std::int32_t huge = 0x7FFFFFFF;
    std::memcpy(broken.data() + 8, &huge, sizeof huge);
    const std::string lines =
        TestSupport::errorLinesOf([&] { map->addCollision(broken.data(), broken.size(), "touch0"); });
    EXPECT_NE(lines.find("field collision \"touch0\" refused: its polygon data does not hold together"),
              std::string::npos)
        << lines;
    EXPECT_FALSE(map->castRay({0, 10, 0, 1}, {0, -10, 0, 1}, nullptr));
}

} // namespace
