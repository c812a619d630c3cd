#include "Runtime/Private/Obj/CollisionBase.h"

#include "Runtime/Private/Obj/CollisionDebugDraw.h"
#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace CollisionTest;
using TestSupport::PolyDataSpec;
using XelEngine::ComponentManager;
using XelEngine::Component::CollisionContact;
using XelEngine::Component::CollisionShape;
using XelEngine::Component::HitEntry;
using XelEngine::Component::HitList;

// Counts its handler calls and may refuse partners.
class Probe : public CollisionBase {
public:
    void onHit(HitList& hits) override {
        ++hitCount;
        lastHits = hits;
    }
    void afterHits(HitList&) override { ++afters; }
    bool acceptPartner(CollisionBase*) override { return accepts; }
    int hitCount = 0;
    int afters = 0;
    bool accepts = true;
    HitList lastHits;
};

using CollisionBaseTest = CollisionFixture;

std::vector<std::string>& alerts() {
    static std::vector<std::string> list;
    return list;
}
void recordAlert(const std::string& code, const std::string& message) {
    alerts().push_back(code + ": " + message);
}

TEST_F(CollisionBaseTest, PairRuleFiltersByRootMaskGroupAndPartners) {
    struct Case {
        const char* name;
        std::uint32_t maskA, groupA, maskB, groupB;
        bool acceptA, acceptB;
        int hitsA, hitsB, aftersEach;
    } cases[] = {
        {"both masks cover", 1, 1, 1, 1, true, true, 1, 1, 1},
        {"only A's mask covers B's group", 4, 0, 0, 4, true, true, 1, 0, 1},
        {"only B's mask covers A's group", 0, 4, 4, 0, true, true, 0, 1, 1},
        {"no mask covers", 1, 1, 2, 2, true, true, 0, 0, 0},
        {"A refuses", 1, 1, 1, 1, false, true, 0, 0, 0},
        {"B refuses", 1, 1, 1, 1, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* a = body<Probe>({0, 0, 0, 1});
        Probe* b = body<Probe>({1.5f, 0, 0, 1});
        a->setSphere(1.0f);
        b->setSphere(1.0f);
        a->mask = c.maskA, a->group = c.groupA, b->mask = c.maskB, b->group = c.groupB;
        a->accepts = c.acceptA, b->accepts = c.acceptB;
        ComponentManager::testCollisionPair(a, b);
        EXPECT_EQ(a->hitCount, c.hitsA);
        EXPECT_EQ(b->hitCount, c.hitsB);
        EXPECT_EQ(a->afters, c.aftersEach);
        EXPECT_EQ(b->afters, c.aftersEach);
    }

    // Two shapes of one root never meet, whatever their masks.
    Probe* first = body<Probe>({0, 0, 0, 1});
    auto* second = XelEngine::createComponent<Probe>(false);
    first->getRoot()->attachChild(second);
    created.push_back(second);
    first->setSphere(1.0f), second->setSphere(1.0f);
    first->mask = first->group = second->mask = second->group = 1;
    EXPECT_FALSE(first->checkCollision(second, nullptr, nullptr));

    // An empty shape, and polygon data against polygon data, never collide.
    Probe* none = body<Probe>({0, 0, 0, 1});
    Probe* ball = body<Probe>({0, 0, 0, 1});
    ball->setSphere(1.0f);
    EXPECT_FALSE(none->checkCollision(ball, nullptr, nullptr));
    EXPECT_FALSE(ball->checkCollision(none, nullptr, nullptr));
    PolyDataSpec spec;
    spec.names.push_back({"floor", 0});
    spec.addFace(0, floorCorners(0, -5, 5, -5, 5));
    const std::vector<std::uint8_t> image = writePolyData(spec);
    Probe* fieldA = body<Probe>({0, 0, 0, 1});
    Probe* fieldB = body<Probe>({0, 0, 0, 1});
    ASSERT_TRUE(fieldA->setPolyData(image.data(), image.size()));
    ASSERT_TRUE(fieldB->setPolyData(image.data(), image.size()));
    EXPECT_FALSE(fieldA->checkCollision(fieldB, nullptr, nullptr));
}

TEST_F(CollisionBaseTest, HitListsCarryEntriesSummaryAndOwnBoxPoints) {
    HitList list;
    EXPECT_EQ(list.point.w, 1.0f);
    EXPECT_EQ(list.normal.w, 1.0f);
    list.append({{1, 2, 3, 1}, {0, 1, 0, 0}, 3, 7});
    list.append({{9, 9, 9, 1}, {1, 0, 0, 0}, 1, 8});
    EXPECT_EQ(list.entries[0].contactKind, 3);
    EXPECT_EQ(list.entries[0].attribute, 7);
    EXPECT_EQ(list.attribute, 7); // the summary is the first entry's
    EXPECT_EQ(list.contactKind, 3);
    EXPECT_EQ(list.point.x, 1.0f);
    // The summary's layout puts the attribute before the kind.
    EXPECT_LT(offsetof(HitList, attribute), offsetof(HitList, contactKind));
    EXPECT_LT(offsetof(HitEntry, contactKind), offsetof(HitEntry, attribute));

    // A box against a sphere: the box keeps the point on itself, the sphere takes the point on the box.
    CollisionBase* box = body({0, 0, 0, 1});
    CollisionBase* ball = body({1.4f, 0, 0, 1});
    box->setBox({2, 2, 2, 0});
    ball->setSphere(0.5f);
    HitList boxHits, ballHits;
    ASSERT_TRUE(box->checkCollision(ball, &ballHits, &boxHits));
    ASSERT_EQ(boxHits.entries.size(), 1u);
    ASSERT_EQ(ballHits.entries.size(), 1u);
    EXPECT_EQ(boxHits.partner, ball);
    EXPECT_EQ(ballHits.partner, box);
    EXPECT_NEAR(boxHits.entries[0].point.x, 1.0f, 1e-5f);   // on the box's face
    EXPECT_NEAR(ballHits.entries[0].point.x, 1.0f, 1e-5f);  // the sphere's entry: the point on the box
    EXPECT_NEAR(boxHits.entries[0].normal.x, -1.0f, 1e-5f); // the box is pushed away from the ball
    EXPECT_NEAR(ballHits.entries[0].normal.x, 1.0f, 1e-5f);
    EXPECT_EQ(boxHits.entries[0].contactKind, 3);
    EXPECT_EQ(boxHits.entries[0].attribute, 0);
    // Sphere against sphere: each side's point is the point on its partner.
    CollisionBase* left = body({10, 0, 0, 1});
    CollisionBase* right = body({11.5f, 0, 0, 1});
    left->setSphere(1.0f);
    right->setSphere(1.0f);
    HitList leftHits, rightHits;
    ASSERT_TRUE(left->checkCollision(right, &rightHits, &leftHits));
    EXPECT_NEAR(leftHits.entries[0].point.x, 10.5f, 1e-5f);
    EXPECT_NEAR(rightHits.entries[0].point.x, 11.0f, 1e-5f);
}

TEST_F(CollisionBaseTest, SettersNameTheShapeAndUpdateRootBoundsButCustomShapes) {
    CollisionBase* c = body({0, 0, 0, 1});
    auto* root = dynamic_cast<XelEngine::GameObject*>(c->getRoot());
    const Vector4 none{0, 0, 0, 1};
    struct Case {
        const char* name;
        void (*set)(CollisionBase*);
        std::int32_t kind;
        float radius;
    } cases[] = {
        {"Sphere", [](CollisionBase* s) { s->setSphere(2.0f); }, 1, 2.0f},
        {"Capsule", [](CollisionBase* s) { s->setCapsule(1.0f, 6.0f); }, 2, 4.0f},
        {"Fan", [](CollisionBase* s) { s->setFan(3.0f, 1.0f, 1.0f); }, 3, 3.0f},
        {"Box",
         [](CollisionBase* s) {
             s->setBox({2, 2, 2, 0});
         },
         4, 1.414f},
        {"Sphere", [](CollisionBase* s) { s->setSweptSphere(1.5f, nullptr); }, 6, 1.5f},
    };
    (void)none;
    for (const Case& k : cases) {
        k.set(c);
        EXPECT_EQ(std::string(c->getEngineName().c_str()), k.name);
        EXPECT_EQ(c->shape().kind, k.kind);
        EXPECT_NEAR(root->state().sphereRadius, k.radius, 1e-4f) << k.name;
    }
    CollisionShape custom;
    custom.kind = XelEngine::Component::CollSphere;
    custom.size[0] = 9.0f;
    c->setCustomShape(custom);
    EXPECT_EQ(std::string(c->getEngineName().c_str()), "CustomCollision");
    EXPECT_NEAR(root->state().sphereRadius, 1.5f, 1e-4f); // unchanged
    EXPECT_EQ(c->shape().size[0], 9.0f);

    // The given sweep start is kept.
    const Vector4 start{-3, 0, 0, 1};
    c->setSweptSphere(0.5f, &start);
    EXPECT_EQ(c->shape().startPosition.x, -3.0f);
}

TEST_F(CollisionBaseTest, MovingSpheresAreSweptAndShortSweepsAreSpheres) {
    CollisionBase* c = body({0, 0, 0, 1});
    c->setSphere(0.5f);
    c->updateShapeTransform();
    EXPECT_EQ(c->getWorldShape(true).kind, XelEngine::Component::CollSphere);
    c->getRoot()->addMove({2, 0, 0, 0}, false);
    c->updateShapeTransform();
    const CollisionShape swept = c->getWorldShape(true);
    EXPECT_EQ(swept.kind, XelEngine::Component::CollSweptSphere);
    EXPECT_EQ(swept.startPosition.x, 0.0f);
    EXPECT_EQ(swept.position.x, 2.0f);
    EXPECT_EQ(c->getWorldShape(false).kind, XelEngine::Component::CollSphere);

    // A sphere moving through another between frames meets it.
    CollisionBase* wall = body({1, 0, 0, 1});
    wall->setSphere(0.2f);
    EXPECT_TRUE(c->checkCollision(wall, nullptr, nullptr));

    // A swept sphere whose ends are under 0.1 apart is tested as a sphere.
    CollisionBase* s = body({5, 0, 0, 1});
    const Vector4 near{5.09f, 0, 0, 1};
    s->setSweptSphere(0.5f, &near);
    EXPECT_EQ(s->getWorldShape(true).kind, XelEngine::Component::CollSphere);
    const Vector4 far{5.11f, 0, 0, 1};
    s->setSweptSphere(0.5f, &far);
    EXPECT_EQ(s->getWorldShape(true).kind, XelEngine::Component::CollSweptSphere);
}

// A component keeps its world records between pair tests; every change of a transform, a parent
// link or a pending move anywhere above it reaches the next test.
TEST_F(CollisionBaseTest, PairTestsSeeEveryChangeSinceTheLastRefresh) {
    CollisionBase* a = body({0, 0, 0, 1});
    a->setSphere(0.5f);
    CollisionBase* b = body({3, 0, 0, 1});
    b->setSphere(0.5f);
    a->updateShapeTransform();
    b->updateShapeTransform();
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    ComponentBase* rootB = b->getRoot();
    rootB->setLocalPosition({0.8f, 0, 0, 1});
    EXPECT_TRUE(a->checkCollision(b, nullptr, nullptr));
    rootB->setLocalPosition({3, 0, 0, 1});
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    // This frame's move sweeps b through a.
    rootB->addMove({-6, 0, 0, 0}, false);
    EXPECT_TRUE(a->checkCollision(b, nullptr, nullptr));
    rootB->cancelMove();
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    // A new parent carries b over to a.
    XelEngine::GameObject* carrier = nullptr;
    XelEngine::createGameObject(manager.get(), carrier);
    created.insert(created.begin(), carrier);
    carrier->setLocalPosition({-2.2f, 0, 0, 1});
    rootB->attachChild(carrier);
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    b->getParent()->detachChild(b);
    carrier->attachChild(b);
    EXPECT_TRUE(a->checkCollision(b, nullptr, nullptr));
    // A shape record written directly counts once marked.
    CollisionShape small = b->collisionState().shape;
    small.size[0] = 0.1f;
    b->collisionState().shape = b->collisionState().altShape = b->collisionState().worldShape = small;
    b->markShapeWritten();
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    // So does a new grid cell size.
    XelEngine::Component::collisionGridCellSize = 0.0f;
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    EXPECT_EQ(b->collisionState().worldShape.inGrid, 0);
    XelEngine::Component::collisionGridCellSize = 5.0f;
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    EXPECT_EQ(b->collisionState().worldShape.inGrid, 1);
}

// Records kept across a change elsewhere (which moves the epoch on) still follow every change in
// their own tree, also one on a parent between the component and its root.
TEST_F(CollisionBaseTest, PairTestsFollowTheirOwnTreeAcrossChangesElsewhere) {
    CollisionBase* a = body({0, 0, 0, 1});
    a->setSphere(0.5f);
    CollisionBase* b = body({3, 0, 0, 1});
    b->setSphere(0.5f);
    CollisionBase* elsewhere = body({40, 0, 0, 1});
    elsewhere->setSphere(0.5f);
    ComponentBase* rootB = b->getRoot();
    XelEngine::GameObject* carrier = nullptr;
    XelEngine::createGameObject(manager.get(), carrier);
    created.insert(created.begin(), carrier);
    rootB->attachChild(carrier);
    b->getParent()->detachChild(b);
    carrier->attachChild(b);
    Vector4 at;
    b->getWorldPosition(at);
    ASSERT_NEAR(at.x, 3.0f, 1e-5f);
    a->updateShapeTransform();
    b->updateShapeTransform();
    auto movedElsewhere = [&, x = 40.0f]() mutable {
        x += 1.0f;
        elsewhere->getRoot()->setLocalPosition({x, 0, 0, 1});
    };
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    movedElsewhere();
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    carrier->setLocalPosition({-2.5f, 0, 0, 1});
    EXPECT_TRUE(a->checkCollision(b, nullptr, nullptr));
    movedElsewhere();
    EXPECT_TRUE(a->checkCollision(b, nullptr, nullptr));
    EXPECT_TRUE(b->checkCollision(a, nullptr, nullptr));
    carrier->setLocalPosition({0, 0, 0, 1});
    EXPECT_FALSE(b->checkCollision(a, nullptr, nullptr));
    movedElsewhere();
    rootB->addMove({-6, 0, 0, 0}, false);
    EXPECT_TRUE(a->checkCollision(b, nullptr, nullptr));
    movedElsewhere();
    rootB->cancelMove();
    EXPECT_FALSE(a->checkCollision(b, nullptr, nullptr));
    // The other tree's own component follows its root as well.
    elsewhere->getRoot()->setLocalPosition({0.5f, 0, 0, 1});
    EXPECT_TRUE(a->checkCollision(elsewhere, nullptr, nullptr));
}

// The partner rules hold however often a pair was tested before: a class of its own may refuse
// in any round, and components under one root never meet.
TEST_F(CollisionBaseTest, PartnerRulesHoldAcrossRepeatedPairTests) {
    struct ShapedProbe : Probe {
        ShapedProbe() { setSphere(1.0f); }
    };
    ShapedProbe* probe = body<ShapedProbe>({0, 0, 0, 1});
    CollisionBase* plain = body({0.5f, 0, 0, 1});
    plain->setSphere(1.0f);
    CollisionBase* other = body({-0.5f, 0, 0, 1});
    other->setSphere(1.0f);
    for (const bool accepts : {true, false, true, false}) {
        probe->accepts = accepts;
        EXPECT_EQ(plain->checkCollision(probe, nullptr, nullptr), accepts);
        EXPECT_EQ(probe->checkCollision(plain, nullptr, nullptr), accepts);
        EXPECT_TRUE(plain->checkCollision(other, nullptr, nullptr));
    }
    ComponentBase* otherRoot = other->getRoot();
    plain->getRoot()->attachChild(otherRoot);
    EXPECT_FALSE(plain->checkCollision(other, nullptr, nullptr));
    EXPECT_FALSE(other->checkCollision(plain, nullptr, nullptr));
    otherRoot->getParent()->detachChild(otherRoot);
    EXPECT_TRUE(plain->checkCollision(other, nullptr, nullptr));
    EXPECT_TRUE(other->checkCollision(plain, nullptr, nullptr));
}

TEST_F(CollisionBaseTest, HandlersUserDataAndCallbacksRunInOrder) {
    Probe* sender = body<Probe>({0, 0, 0, 1});
    Probe* receiver = body<Probe>({1, 0, 0, 1});
    sender->setSphere(1.0f);
    receiver->setSphere(1.0f);
    sender->mask = 4, sender->group = 0, receiver->mask = 0, receiver->group = 4;
    static std::vector<std::string> calls;
    calls.clear();
    int payload = 42;
    sender->userData = {0x80000000u, sizeof(payload), &payload};
    receiver->addUserDataReceiver(
        [](void* context, HitList hits, XelEngine::Component::CollisionUserData* data, CollisionBase* self) {
            EXPECT_EQ(hits.partner, self); // the sender's own list names the receiver
            EXPECT_EQ(*static_cast<int*>(data->block), 42);
            calls.push_back(std::string("receiver ") + static_cast<const char*>(context));
        },
        const_cast<char*>("one"));
    sender->addHitCallback(
        [](void* context, HitList, CollisionBase*) { calls.push_back(static_cast<const char*>(context)); },
        const_cast<char*>("callback"));
    ComponentManager::testCollisionPair(sender, receiver);
    EXPECT_EQ(calls, (std::vector<std::string>{"receiver one", "callback"}));
    EXPECT_EQ(sender->hitCount, 1);
    EXPECT_EQ(receiver->hitCount, 0);

    // Removal takes out every entry of that function with that context, and only those.
    calls.clear();
    sender->userData = {};
    CollisionBase* other = body({50, 0, 0, 1});
    const CollisionBase::UserDataReceiver f = [](void* context, HitList,
                                                 XelEngine::Component::CollisionUserData*, CollisionBase*) {
        calls.push_back(static_cast<const char*>(context));
    };
    static char a[] = "a", b[] = "b";
    other->addUserDataReceiver(f, a);
    other->addUserDataReceiver(f, b);
    other->addUserDataReceiver(f, a);
    other->removeUserDataReceiver(f, a);
    other->receiveUserData({1, 4, &payload}, HitList(), sender);
    EXPECT_EQ(calls, std::vector<std::string>{"b"});
}

TEST_F(CollisionBaseTest, RaysSupportBoxesAndPolygonDataOnly) {
    alerts().clear();
    const auto previous = XelEngine::setEngineAlertObserverForTesting(&recordAlert);
    CollisionBase* ball = body({0, 0, 0, 1});
    ball->setSphere(1.0f);
    Vector4 start{-5, 0, 0, 1}, end{5, 0, 0, 1};
    HitList hits;
    EXPECT_FALSE(ball->checkCollisionRay(start, end, &hits));
    EXPECT_EQ(alerts(), std::vector<std::string>{
                            "unimplemented: checkCollisionRay() supports only CollBox CollPolyData"});

    CollisionBase* box = body({0, 0, 0, 1});
    box->setBox({2, 2, 2, 0});
    ASSERT_TRUE(box->checkCollisionRay(start, end, &hits));
    EXPECT_NEAR(hits.point.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hits.normal.x, -1.0f, 1e-5f);
    EXPECT_EQ(hits.contactKind, 1);
    EXPECT_EQ(hits.partner, box);

    PolyDataSpec spec;
    spec.names.push_back({"floor", 5});
    spec.addFace(0, floorCorners(0, -5, 5, -5, 5));
    const std::vector<std::uint8_t> image = writePolyData(spec);
    CollisionBase* field = body({10, 2, 0, 1});
    ASSERT_TRUE(field->setPolyData(image.data(), image.size()));
    field->polyData().setEntryAttribute(6, "floor");
    Vector4 from{11, 5, 1, 1}, to{11, -5, 1, 1};
    ASSERT_TRUE(field->checkCollisionRay(from, to, &hits));
    // The caller's points are now in the field's space; the hit is back in world space.
    EXPECT_NEAR(from.x, 1.0f, 1e-5f);
    EXPECT_NEAR(from.y, 3.0f, 1e-5f);
    EXPECT_NEAR(hits.point.x, 11.0f, 1e-5f);
    EXPECT_NEAR(hits.point.y, 2.0f, 1e-5f);
    EXPECT_NEAR(hits.normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(hits.attribute, 6);
    EXPECT_EQ(hits.contactKind, 1);

    // An inactive component sees nothing and leaves the list alone.
    box->setActive(false);
    HitList untouched;
    EXPECT_FALSE(box->checkCollisionRay(start, end, &untouched));
    EXPECT_TRUE(untouched.entries.empty());
    XelEngine::setEngineAlertObserverForTesting(previous);
}

// ---- Shapes against polygon data ----------------------------------------------------------------

class PolygonPairTest : public CollisionFixture {
protected:
    CollisionBase* field(const PolyDataSpec& spec, const Vector4& at = {0, 0, 0, 1}) {
        image = writePolyData(spec);
        CollisionBase* f = body(at);
        EXPECT_TRUE(f->setPolyData(image.data(), image.size()));
        return f;
    }
    std::vector<std::uint8_t> image;
};

TEST_F(PolygonPairTest, CapsulesTouchOnlyThroughTheirEndSpheresBottomWinningTies) {
    PolyDataSpec spec;
    spec.names.push_back({"floor", 0});
    spec.addFace(0, floorCorners(0, -5, 5, -5, 5));
    CollisionBase* floor = field(spec);
    // Upright capsule of radius 0.5 and height 4: end spheres at y 1.5 and -1.5 around its centre.
    CollisionBase* capsule = body({0, 0, 0, 1});
    capsule->setCapsule(0.5f, 4.0f);
    capsule->updateShapeTransform();
    EXPECT_FALSE(capsule->checkCollision(floor, nullptr, nullptr)); // the floor crosses the middle
    capsule->getRoot()->setLocalPosition({0, 1.8f, 0, 1});
    capsule->updateShapeTransform();
    HitList own, other;
    ASSERT_TRUE(capsule->checkCollision(floor, &other, &own));
    ASSERT_EQ(own.entries.size(), 1u);
    EXPECT_NEAR(own.entries[0].normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(other.entries[0].normal.y, -1.0f, 1e-5f); // the polygon side's copy is negated
    EXPECT_EQ(own.partner, floor);
    EXPECT_EQ(other.partner, capsule);

    // Lying flat across a second floor above it: both ends touch at equal depth; the bottom wins.
    PolyDataSpec two;
    two.names.push_back({"floor", 0});
    two.addFace(0, floorCorners(0, -5, 5, -5, 5));
    two.addFace(0, {{-5, 4, -5}, {5, 4, -5}, {5, 4, 5}, {-5, 4, 5}}); // a ceiling facing down
    CollisionBase* room = field(two, {20, 0, 0, 1});
    CollisionBase* standing = body({20, 2, 0, 1});
    standing->setCapsule(0.5f, 4.2f); // ends at y 0.4 and 3.6, each 0.4 from a face
    standing->updateShapeTransform();
    HitList mine;
    ASSERT_TRUE(standing->checkCollision(room, nullptr, &mine));
    ASSERT_EQ(mine.entries.size(), 1u);
    EXPECT_NEAR(mine.entries[0].normal.y, 1.0f, 1e-5f); // from the bottom end, against the floor
}

TEST_F(PolygonPairTest, FastSpheresSlideInsteadOfTunnelling) {
    PolyDataSpec spec;
    spec.names.push_back({"wall", 0});
    // A wall at x = 0 facing -X.
    spec.addFace(0, {{0, -5, -5}, {0, -5, 5}, {0, 5, 5}, {0, 5, -5}});
    CollisionBase* wall = field(spec);
    CollisionBase* ball = body({-1, 0, 0, 1});
    ball->setSphere(0.5f);
    ball->updateShapeTransform();
    ball->getRoot()->addMove({2, 0, 0, 0}, false); // from x -1 to 1, through the wall
    HitList hits;
    ASSERT_TRUE(ball->checkCollision(wall, nullptr, &hits));
    EXPECT_NEAR(hits.entries[0].normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hits.entries[0].point.x, 0.0f, 1e-4f);
    // The slide's crossing and the sphere resting against the wall.
    EXPECT_EQ(hits.entries.size(), 2u);
}

TEST_F(PolygonPairTest, ContactsBehindOtherPolygonsDrop) {
    PolyDataSpec spec;
    spec.names.push_back({"room", 0});
    // A wall at x = 0 facing the sphere (+X), and a floor beyond it whose rim the sphere reaches only
    // through the wall.
    spec.addFace(0, {{0, 0, -5}, {0, 3, -5}, {0, 3, 5}, {0, 0, 5}});
    spec.addFace(0, floorCorners(0, -5, 0, -5, 5));
    CollisionBase* f = field(spec);
    CollisionBase* ball = body({0.2f, 0.3f, 0, 1});
    ball->setSphere(0.5f);
    ball->updateShapeTransform();
    std::vector<CollisionContact> touching;
    ASSERT_TRUE(f->sphereQuery({0.2f, 0.3f, 0, 1}, 0.5f, &touching, -1));
    EXPECT_EQ(touching.size(), 2u); // the wall and the floor's rim
    HitList hits;
    ASSERT_TRUE(ball->checkCollision(f, nullptr, &hits));
    ASSERT_EQ(hits.entries.size(), 1u);
    EXPECT_NEAR(hits.entries[0].normal.x, 1.0f, 1e-5f);
    EXPECT_EQ(hits.entries[0].contactKind, 2);
}

TEST_F(PolygonPairTest, FieldTransformsQueriesIntoItsSpace) {
    PolyDataSpec spec;
    spec.names.push_back({"floor", 0});
    spec.addFace(0, floorCorners(0, -5, 5, -5, 5));
    CollisionBase* f = field(spec, {100, 10, 0, 1});
    CollisionBase* ball = body({100, 10.3f, 0, 1});
    ball->setSphere(0.5f);
    ball->updateShapeTransform();
    HitList hits, fieldHits;
    ASSERT_TRUE(ball->checkCollision(f, &fieldHits, &hits));
    EXPECT_NEAR(hits.entries[0].point.y, 10.0f, 1e-4f);
    EXPECT_NEAR(hits.entries[0].point.x, 100.0f, 1e-4f);
    EXPECT_EQ(hits.entries[0].contactKind, 2);
    EXPECT_NEAR(fieldHits.entries[0].normal.y, -1.0f, 1e-5f);
}

TEST_F(PolygonPairTest, BoxesMeetPolygonsAsSpheresOfTheirDepthBelowTheCentre) {
    PolyDataSpec spec;
    spec.names.push_back({"floor", 0});
    spec.addFace(0, floorCorners(0, -5, 5, -5, 5));
    CollisionBase* f = field(spec);
    struct Case {
        float height, turn;
        bool touches;
    } cases[] = {
        {0.9f, 0.0f, true}, // depth 1.0
        {1.1f, 0.0f, false},
        {1.3f, 0.785398f, true}, // a corner down: depth 1.414
        {1.5f, 0.785398f, false},
    };
    for (const Case& c : cases) {
        CollisionBase* box = body({0, c.height, 0, 1});
        box->getRoot()->setLocalRotation({0, 0, c.turn, 0});
        box->setBox({2, 2, 2, 0});
        box->updateShapeTransform();
        EXPECT_EQ(box->checkCollision(f, nullptr, nullptr), c.touches) << c.height;
    }
}

// ---- Debug drawing --------------------------------------------------------------------------------

TEST_F(CollisionBaseTest, DebugFiguresFollowTheShapeAndLeaveTheColourWhite) {
    using XelEngine::Component::CollisionDebugFigure;
    CollisionShape swept;
    swept.kind = XelEngine::Component::CollSweptSphere;
    swept.size[0] = 0.5f;
    swept.startPosition = {0, 0, 0, 1};
    swept.position = {0, 4, 0, 1};
    const CollisionDebugFigure f =
        XelEngine::Component::collisionDebugFigure(swept, {9, 9, 9, 1}, Xellib::Matrix44::identity());
    EXPECT_EQ(f.figure, CollisionDebugFigure::Capsule);
    EXPECT_EQ(f.color.x, 0.3f);
    EXPECT_EQ(f.color.y, 0.3f);
    EXPECT_EQ(f.color.z, 1.0f);
    EXPECT_EQ(f.color.w, 0.5f);
    EXPECT_NEAR(f.local.m[1][3], 2.0f, 1e-5f); // centred between the sweep's ends
    EXPECT_NEAR(f.local.m[1][1], 2.5f, 1e-5f); // (4 + 1) / 2: the unit capsule spans 2
    CollisionShape poly;
    poly.kind = XelEngine::Component::CollPolyData;
    EXPECT_EQ(
        XelEngine::Component::collisionDebugFigure(poly, {0, 0, 0, 1}, Xellib::Matrix44::identity()).figure,
        CollisionDebugFigure::None);

    // A moving sphere is drawn as its sphere; "Color" is white afterwards on every layer.
    CollisionBase* ball = body({0, 0, 0, 1});
    ball->setSphere(1.0f);
    ball->getRoot()->addMove({3, 0, 0, 0}, false);
    ball->updateShapeTransform();
    EXPECT_EQ(ball->getWorldShape(false).kind, XelEngine::Component::CollSphere);
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    const std::int32_t colour =
        constants->indexOf(Xellib::hashName("Color"), Xellib::ConstantEngine::kFloat4);
    ASSERT_GE(colour, 0);
    const float red[4] = {1, 0, 0, 1};
    constants->set(Xellib::ConstantEngine::kFloat4, Xellib::hashName("Color"), red, 1);
    ball->drawDebug(nullptr, 2);
    const auto* value = static_cast<const float*>(constants->valueOf(colour));
    EXPECT_EQ(value[1], 1.0f);
    EXPECT_EQ(value[3], 1.0f);

    // Debug drawing switches rendering with it, for the subtree too.
    auto* child = XelEngine::createComponent<ComponentBase>(false);
    ball->attachChild(child);
    created.push_back(child);
    ball->setRender(false, true);
    ball->setDebugDraw(true);
    EXPECT_TRUE(ball->isRendered());
    EXPECT_TRUE(child->isRendered());
    ball->setDebugDraw(false);
    EXPECT_FALSE(ball->isRendered());
    EXPECT_FALSE(child->isRendered());
}

} // namespace
