#include "Runtime/Private/Obj/GameObject.h"

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Resource/ResourceCoordinator.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using XelEngine::CollisionBase;
using XelEngine::createComponent;
using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::ResourceCoordinator;
using Xellib::Vector4;

using GameObjectTest = EngineTest::EngineFixture;

class Counting : public GameObject {
public:
    void onStart() override { ++starts; }
    int starts = 0;
};

CollisionBase* sphere(float radius, const Vector4& position) {
    auto* collision = createComponent<CollisionBase>(false);
    collision->setLocalPosition(position);
    collision->setSphere(radius);
    return collision;
}

GameObject* objectWithSphere(float radius, const Vector4& at) {
    GameObject* object = nullptr;
    XelEngine::createGameObject(XelEngine::getComponentManager(), object);
    object->setLocalPosition(at);
    object->attachChild(sphere(radius, {0, 0, 0, 1}));
    return object;
}

void destroyTree(ComponentBase* component) {
    const std::vector<ComponentBase*> children = component->getChildren();
    for (ComponentBase* child : children) {
        if (child->impl().deleteWithParent == 0) {
            destroyTree(child);
        }
    }
    delete component;
}

TEST_F(GameObjectTest, StartsOnlyThroughAnOpenResourceGate) {
    auto* object = createComponent<Counting>(false);
    ResourceCoordinator* gate = object->getResourceCoordinator();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->getState(), 0);
    EXPECT_EQ(gate->impl().classNames,
              (std::vector<std::string>{"ResourceCoordinator", "ResourceBase", "ComponentBase"}));
    EXPECT_EQ(object->getComponentsByClass("ResourceBase"), std::vector<ComponentBase*>{gate});
    EXPECT_FALSE(gate->isRendered());
    EXPECT_FALSE(gate->impl().syncVariable.isSyncOn());
    EXPECT_EQ(gate->impl().deleteWithParent, 1);

    // Waiting for resources: the gate is closed until the coordinator reports ready.
    int marker = 0;
    object->state().resourceMarker = &marker;
    EXPECT_FALSE(object->start());
    EXPECT_FALSE(object->isStarted());
    gate->setState(ResourceCoordinator::kOpen);
    EXPECT_TRUE(object->isStartGateOpen());
    EXPECT_TRUE(object->start());
    EXPECT_FALSE(object->start()); // once
    EXPECT_EQ(object->starts, 1);
    EXPECT_TRUE(object->isActive());

    // requestStart with a marker opens the gate for the manager and reports the wait.
    auto* waiting = createComponent<Counting>(false);
    waiting->state().resourceMarker = &marker;
    EXPECT_TRUE(waiting->requestStart(true));
    EXPECT_EQ(waiting->getResourceCoordinator()->getState(), 1);
    EXPECT_FALSE(waiting->isStarted());

    // Without a marker and without auto start: neither started nor waiting.
    auto* idle = createComponent<Counting>(false);
    EXPECT_FALSE(idle->requestStart(false));
    EXPECT_FALSE(idle->isStarted());
    EXPECT_FALSE(idle->isAutoStart());
    EngineTest::destroy(object, waiting, idle);
}

TEST_F(GameObjectTest, InactiveBeforeTheStartStaysInactiveWithoutAnActivationRequest) {
    auto* object = createComponent<Counting>(false);
    auto* child = createComponent<ComponentBase>(false);
    object->attachChild(child);
    object->setActive(false);
    EXPECT_FALSE(object->isActive());
    EXPECT_TRUE(object->start());
    EXPECT_FALSE(object->isActive());
    EXPECT_FALSE(child->isActive());
    manager->flushRequests(true);
    EXPECT_TRUE(manager->getActiveRoots().empty());
    delete object;
    delete child;
}

TEST_F(GameObjectTest, CollisionListAndBoundingSphereFollowTheTree) {
    GameObject* object = nullptr;
    XelEngine::createGameObject(manager.get(), object);
    EXPECT_EQ(object->state().boundsMode, 0);
    object->setLocalPosition({100, 0, 0, 1});

    // A subtree with two collision components: a sphere and a box.
    auto* holder = createComponent<ComponentBase>(false);
    CollisionBase* ball = sphere(1.0f, {2, 0, 0, 1});
    auto* box = createComponent<CollisionBase>(false);
    box->setLocalPosition({-2, 0, 0, 1});
    box->setBox({1, 2, 4, 0});
    holder->attachChild(ball);
    holder->attachChild(box);
    object->attachChild(holder);
    EXPECT_EQ(object->state().collisionList, (std::vector<CollisionBase*>{ball, box}));
    EXPECT_TRUE(object->isCollisionListChanged());
    EXPECT_EQ(object->refreshCollisionSnapshot().size(), 2u);
    EXPECT_FALSE(object->isCollisionListChanged());
    EXPECT_EQ(object->state().boundsMode, 1);
    const Vector4 centre = object->state().sphereCentreOffset;
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    // Box: 4 * 0.5 * 1.414 past its centre, 2 away from the sphere's centre.
    EXPECT_NEAR(object->state().sphereRadius, 2.0f + 4.0f * 0.5f * 1.414f, 1e-5f);

    // Capsules and fans by their formulas.
    ball->setLocalScale({2, 3, 1, 1});
    ball->updateShapeTransform(); // the scale reaches the shape at the transform refresh
    ball->setCapsule(0.5f, 4);    // 4 * 0.5 * 3 + 0.5 * 2
    box->setFan(1, 1, 1);
    EXPECT_NEAR(object->state().sphereRadius, 2.0f + 7.0f, 1e-5f);

    // Moving a shape moves the sphere's centre with it.
    ball->setLocalPosition({4, 0, 0, 1});
    EXPECT_NEAR(object->state().sphereCentreOffset.x, 1.0f, 1e-5f);
    ball->setLocalPosition({2, 0, 0, 1});

    // A joint-bound shape makes every pair a candidate.
    ball->setParentJoint("hand");
    object->updateCollisionBounds();
    EXPECT_EQ(object->state().boundsMode, 2);
    ball->setParentJoint("");

    object->detachChild(holder);
    EXPECT_TRUE(object->state().collisionList.empty());
    EXPECT_EQ(object->state().boundsMode, 0);
    destroyTree(object);
    destroyTree(holder);
}

TEST_F(GameObjectTest, IsNearComparesSpheresSweptByTheirMoves) {
    GameObject* a = objectWithSphere(1.0f, {0, 0, 0, 1});
    GameObject* b = objectWithSphere(1.0f, {1.9f, 0, 0, 1});
    EXPECT_TRUE(a->isNear(b)); // 3.61 <= 4
    b->setLocalPosition({2.5f, 0, 0, 1});
    EXPECT_FALSE(a->isNear(b)); // 6.25 > 4

    // A move passing close counts, end points far apart or not.
    GameObject* c = objectWithSphere(0.5f, {-10, 0.9f, 0, 1});
    GameObject* d = objectWithSphere(0.5f, {0, 0, 0, 1});
    c->addMove({20, 0, 0, 0}, false);
    EXPECT_TRUE(c->isNear(d));
    EXPECT_TRUE(d->isNear(c));
    // A move of squared length below 1e-4 is standing still, though it would reach.
    GameObject* e = objectWithSphere(0.5f, {0, 1.005f, 0, 1});
    e->addMove({0, -0.008f, 0, 0}, false);
    EXPECT_FALSE(e->isNear(d));
    // Both moving: the segments cross.
    d->addMove({0, 5, 0, 0}, false);
    GameObject* f = objectWithSphere(0.5f, {-3, 2.5f, 0, 1});
    f->addMove({6, 0, 0, 0}, false);
    EXPECT_TRUE(d->isNear(f));

    // No collision at all: near nothing, whatever the other's mode.
    GameObject* empty = nullptr;
    XelEngine::createGameObject(manager.get(), empty);
    a->state().boundsMode = 2;
    EXPECT_FALSE(a->isNear(empty));
    EXPECT_FALSE(empty->isNear(a));
    EXPECT_TRUE(a->isNear(e));
    for (GameObject* object : {a, b, c, d, e, f, empty}) {
        destroyTree(object);
    }
}

// The pair pass turns a pair away when the boxes miss: never a pair isNear finds near, at any scale,
// moving or still, just touching included. Boxes that meet while isNear says no are only a cost.
TEST_F(GameObjectTest, BoxesApartNeverHideANearPair) {
    std::mt19937 random(75);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<GameObject*> objects;
    for (const float scale : {1.0f, 40.0f, 20000.0f}) {
        for (int i = 0; i < 40; ++i) {
            const Vector4 at{scale * unit(random), 4.0f * unit(random), scale * unit(random), 1};
            GameObject* object = objectWithSphere(1.5f + 1.4f * unit(random), at);
            switch (i % 4) {
            case 0:
                object->addMove({6.0f * unit(random), unit(random), 6.0f * unit(random), 0}, false);
                break;
            case 1: // below the still threshold
                object->addMove({0.005f * unit(random), 0, 0.005f * unit(random), 0}, false);
                break;
            default:
                break;
            }
            objects.push_back(object);
        }
        // Just touching, along an axis and a diagonal.
        const float r = 1.25f;
        const float side = 2.0f * r / std::sqrt(2.0f);
        objects.push_back(objectWithSphere(r, {scale, 0, scale, 1}));
        objects.push_back(objectWithSphere(r, {scale + 2.0f * r, 0, scale, 1}));
        objects.push_back(objectWithSphere(r, {scale + side, 0, scale + side, 1}));
    }
    int near = 0, apart = 0;
    for (GameObject* a : objects) {
        for (GameObject* b : objects) {
            if (a == b) {
                continue;
            }
            const bool meet = GameObject::boxesMeet(a->nearBox(), b->nearBox());
            if (a->isNear(b)) {
                ++near;
                EXPECT_TRUE(meet) << a->getLocalPosition().x << " " << b->getLocalPosition().x;
            } else if (!meet) {
                ++apart;
            }
        }
    }
    EXPECT_GT(near, 3 * 6);  // the touching pairs at least
    EXPECT_GT(apart, 10000); // of 15,006 ordered pairs, most far apart

    // No collision: its box meets nothing, not even one that meets everything.
    GameObject* empty = nullptr;
    XelEngine::createGameObject(manager.get(), empty);
    GameObject* joint = objects.front();
    joint->getChildren().back()->setParentJoint("hand");
    joint->updateCollisionBounds();
    ASSERT_EQ(joint->state().boundsMode, 2);
    EXPECT_FALSE(GameObject::boxesMeet(empty->nearBox(), joint->nearBox()));
    for (GameObject* object : objects) {
        EXPECT_TRUE(GameObject::boxesMeet(joint->nearBox(), object->nearBox()));
    }
    objects.push_back(empty);
    for (GameObject* object : objects) {
        destroyTree(object);
    }
}

TEST_F(GameObjectTest, DistancesFromPointsAndSegmentsIncludingDegenerateOnes) {
    Vector4 closest;
    EXPECT_FLOAT_EQ(XelEngine::pointSegmentDistanceSq({0, 3, 0, 1}, {-1, 0, 0, 1}, {1, 0, 0, 1}, &closest),
                    9.0f);
    EXPECT_FLOAT_EQ(closest.x, 0.0f);
    EXPECT_FLOAT_EQ(XelEngine::pointSegmentDistanceSq({5, 0, 0, 1}, {-1, 0, 0, 1}, {1, 0, 0, 1}, nullptr),
                    16.0f);
    // A segment that is a point.
    EXPECT_FLOAT_EQ(XelEngine::pointSegmentDistanceSq({0, 2, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, &closest),
                    5.0f);
    EXPECT_FLOAT_EQ(closest.x, 1.0f);

    struct Case {
        Vector4 a0, a1, b0, b1;
        float expected;
    } cases[] = {
        {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 2, 1}, {0, 1, 2, 1}, 4.0f}, // crossing at a distance
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, 1.0f},   // parallel
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {3, 0, 0, 1}, {4, 0, 0, 1}, 4.0f},   // collinear, apart
        {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 3, 0, 1}, {0, 3, 0, 1}, 9.0f},   // two points
        {{0, 2, 0, 1}, {0, 2, 0, 1}, {-1, 0, 0, 1}, {1, 0, 0, 1}, 4.0f},  // point and segment
        {{-1, 0, 0, 1}, {1, 0, 0, 1}, {5, 1, 0, 1}, {5, 1, 0, 1}, 17.0f}, // segment and point
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(XelEngine::segmentSegmentDistanceSq(c.a0, c.a1, c.b0, c.b1, nullptr, nullptr), c.expected,
                    1e-5f);
        EXPECT_NEAR(XelEngine::segmentSegmentDistanceSq(c.b0, c.b1, c.a0, c.a1, nullptr, nullptr), c.expected,
                    1e-5f);
    }
}

} // namespace
