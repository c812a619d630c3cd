#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Resource/ResourceCoordinator.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using XelEngine::createComponent;
using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;

int g_destroyed = 0;

class Counted : public ComponentBase {
public:
    ~Counted() override { ++g_destroyed; }
};

template <typename T> bool holds(const std::vector<T*>& list, const void* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

GameObject* startedObject() {
    auto* object = createComponent<GameObject>(false);
    object->requestStart(true);
    return object;
}

using ComponentManagerTest = EngineTest::EngineFixture;

TEST_F(ComponentManagerTest, RegistrationGivesSerialsInOrder) {
    auto* a = createComponent<ComponentBase>(false);
    auto* b = createComponent<ComponentBase>(false);
    EXPECT_EQ(b->getSerial(), a->getSerial() + 1);
    EXPECT_EQ(manager->getAllComponents(), (std::vector<ComponentBase*>{a, b}));
    EXPECT_STREQ(manager->getName(), "ComponentManager");
    delete a;
    EXPECT_TRUE(manager->isDeleted(a));
    EXPECT_EQ(manager->getAllComponents(), std::vector<ComponentBase*>{b});
    delete b;
}

TEST_F(ComponentManagerTest, DeletionHappensInTheSyncPhaseAndAtTheFirstUpdateEnd) {
    auto* first = createComponent<ComponentBase>(false);
    const auto firstRef = XelEngine::makeWeakComponent(first);
    EXPECT_TRUE(manager->deleteComponent(first));
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(manager->isDeleted(first));
    manager->update(1.0f); // the very first frame: no sync worker yet
    EXPECT_EQ(XelEngine::getWeakComponent(firstRef), nullptr);
    manager->sync();

    auto* second = createComponent<ComponentBase>(false);
    const auto secondRef = XelEngine::makeWeakComponent(second);
    manager->deleteComponent(second);
    manager->update(1.0f);
    EXPECT_EQ(XelEngine::getWeakComponent(secondRef), second);
    manager->sync();
    EXPECT_EQ(XelEngine::getWeakComponent(secondRef), nullptr);
}

// Starts another object from its update, as game code does mid-frame.
class Starter : public ComponentBase {
public:
    void update(float) override {
        ++updates;
        if (target != nullptr) {
            target->requestStart(true);
            target = nullptr;
        }
    }
    GameObject* target = nullptr;
    int updates = 0;
};

TEST_F(ComponentManagerTest, UpdateAppliesRequestsAroundItsWalk) {
    GameObject* first = createComponent<GameObject>(false);
    auto* starter = createComponent<Starter>(false);
    first->attachChild(starter);
    GameObject* second = createComponent<GameObject>(false);
    auto* late = createComponent<Starter>(false);
    second->attachChild(late);
    first->requestStart(true);
    second->requestStart(false); // waits until the starter asks
    starter->target = second;

    manager->update(1.0f); // first joins before the walk, second after it
    EXPECT_EQ(starter->updates, 1);
    EXPECT_EQ(late->updates, 0);
    EXPECT_EQ(manager->getActiveRoots(), (std::vector<GameObject*>{first, second}));
    manager->sync();
    manager->update(1.0f);
    EXPECT_EQ(late->updates, 1);

    first->setActive(false); // leaves the active roots at the next full flush
    manager->update(1.0f);
    EXPECT_EQ(starter->updates, 2);
    EXPECT_EQ(manager->getActiveRoots(), std::vector<GameObject*>{second});
    EngineTest::destroy(first, second, starter, late);
}

TEST_F(ComponentManagerTest, QueuedParentAndChildAreEachDestroyedOnce) {
    g_destroyed = 0;
    auto* parent = createComponent<Counted>(false);
    auto* child = createComponent<Counted>(true);
    parent->attachChild(child);
    manager->deleteComponent(parent);
    manager->deleteComponent(child);
    EXPECT_TRUE(manager->deleteComponent(child)); // already queued: unchanged
    manager->deleteQueued();
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_TRUE(manager->getAllComponents().empty());
}

TEST_F(ComponentManagerTest, ReleasedRootsLeaveTheListsAtTheirFlushes) {
    GameObject* waiting = createComponent<GameObject>(false);
    GameObject* active = startedObject();
    manager->flushRequests(true);
    EXPECT_EQ(manager->getWaitingRoots(), (std::vector<GameObject*>{waiting, active}));
    EXPECT_EQ(manager->getActiveRoots(), std::vector<GameObject*>{active});

    delete waiting;
    delete active;
    manager->flushRequests(false);
    EXPECT_TRUE(manager->getAllRoots().empty());
    EXPECT_TRUE(manager->getWaitingRoots().empty());
    EXPECT_TRUE(holds(manager->getActiveRoots(), active)); // only a full flush takes it out
    manager->flushRequests(false);
    manager->flushRequests(true);
    EXPECT_TRUE(manager->getActiveRoots().empty());
}

TEST_F(ComponentManagerTest, ARootReleasedWithAPendingActivationStaysOut) {
    GameObject* object = startedObject(); // queues its activation
    delete object;
    manager->flushRequests(true);
    EXPECT_TRUE(manager->getActiveRoots().empty());

    GameObject* kept = startedObject();
    kept->setActive(false);
    kept->setActive(true);
    manager->flushRequests(true);
    EXPECT_EQ(manager->getActiveRoots(), std::vector<GameObject*>{kept});
    delete kept;
}

TEST_F(ComponentManagerTest, RootLocksShareSlotsPerRoot) {
    auto* root = createComponent<ComponentBase>(false);
    manager->lockObject(root);
    manager->lockObject(root);
    EXPECT_EQ(manager->rootLockUseCount(root), 2);
    manager->unlockObject(root);
    manager->unlockObject(root);
    EXPECT_EQ(manager->rootLockUseCount(root), 0);
    manager->unlockObject(root);
    EXPECT_EQ(EngineTest::reports(), std::vector<std::string>{"false@788"});
    delete root;
}

// A walk holding one root may refresh another root's transform and then one of its own again: every
// order of those holds must leave the root free for the other threads once all are released.
TEST_F(ComponentManagerTest, InterleavedRootHoldsLeaveTheRootFree) {
    auto* a = createComponent<ComponentBase>(false);
    auto* b = createComponent<ComponentBase>(false);
    const std::vector<std::vector<std::pair<ComponentBase*, bool>>> orders = {
        // (root, true = lock / false = unlock)
        {{a, true}, {b, true}, {b, false}, {a, true}, {a, false}, {a, false}},
        {{a, true}, {b, true}, {a, true}, {a, false}, {b, false}, {a, false}},
        {{a, true}, {a, true}, {b, true}, {a, false}, {b, false}, {a, false}},
        {{a, true}, {b, true}, {a, true}, {b, false}, {a, false}, {a, false}},
    };
    for (std::size_t i = 0; i < orders.size(); ++i) {
        for (const auto& [root, lock] : orders[i]) {
            if (lock) {
                manager->lockObject(root);
            } else {
                manager->unlockObject(root);
            }
        }
        EXPECT_EQ(manager->rootLockUseCount(a), 0) << "order " << i;
        std::atomic<bool> locked{false};
        std::thread other([&] {
            manager->lockObject(a);
            manager->lockObject(b);
            locked = true;
            manager->unlockObject(b);
            manager->unlockObject(a);
        });
        for (int wait = 0; wait < 200 && !locked.load(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!locked.load()) {
            // The other thread waits on a mutex this thread still holds: report and end here, since
            // tearing the manager down under it would hang or crash instead.
            std::fprintf(stderr, "order %zu left root a locked\n", i);
            std::_Exit(1);
        }
        other.join();
    }
    EXPECT_TRUE(EngineTest::reports().empty());
    delete a;
    delete b;
}

// Threads holding shared roots, nested and together with a root of their own, exclude each other per
// root and leave every slot free.
TEST_F(ComponentManagerTest, RootLocksExcludeOtherThreadsPerRoot) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 4000;
    std::vector<ComponentBase*> shared;
    std::vector<ComponentBase*> own;
    for (int i = 0; i < 3; ++i) {
        shared.push_back(createComponent<ComponentBase>(false));
    }
    for (int i = 0; i < kThreads; ++i) {
        own.push_back(createComponent<ComponentBase>(false));
    }
    std::vector<long> counts(shared.size(), 0); // each changed only under its root's lock
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t pick = static_cast<std::size_t>(round * 7 + t) % shared.size();
                ComponentBase* root = shared[pick];
                manager->lockObject(root);
                if (round % 3 == 0) {
                    manager->lockObject(own[static_cast<std::size_t>(t)]);
                    manager->lockObject(root);
                }
                const long seen = counts[pick];
                std::this_thread::yield();
                counts[pick] = seen + 1;
                if (round % 3 == 0) {
                    manager->unlockObject(root);
                    manager->unlockObject(own[static_cast<std::size_t>(t)]);
                }
                manager->unlockObject(root);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    long total = 0;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        total += counts[i];
        EXPECT_EQ(manager->rootLockUseCount(shared[i]), 0);
    }
    EXPECT_EQ(total, static_cast<long>(kThreads) * kRounds);
    EXPECT_TRUE(EngineTest::reports().empty());
    for (ComponentBase* root : shared) {
        delete root;
    }
    for (ComponentBase* root : own) {
        delete root;
    }
}

TEST_F(ComponentManagerTest, ANinthRootWaitsForAFreeLockSlot) {
    std::vector<ComponentBase*> roots;
    for (int i = 0; i < 9; ++i) {
        roots.push_back(createComponent<ComponentBase>(false));
    }
    for (int i = 0; i < 8; ++i) {
        manager->lockObject(roots[static_cast<std::size_t>(i)]);
    }
    std::atomic<bool> locked{false};
    std::thread ninth([&] {
        manager->lockObject(roots[8]);
        locked = true;
        manager->unlockObject(roots[8]);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(locked.load());
    manager->unlockObject(roots[3]);
    ninth.join();
    EXPECT_TRUE(locked.load());
    EXPECT_TRUE(EngineTest::reports().empty());
    for (int i = 0; i < 8; ++i) {
        if (i != 3) {
            manager->unlockObject(roots[static_cast<std::size_t>(i)]);
        }
    }
    for (ComponentBase* root : roots) {
        delete root;
    }
}

TEST_F(ComponentManagerTest, QueriesByClassAndName) {
    GameObject* first = createComponent<GameObject>(false);
    auto* collision = createComponent<XelEngine::CollisionBase>(false);
    GameObject* second = createComponent<GameObject>(false);
    first->attachChild(collision);
    collision->setUserName("ambience");
    collision->setPauseGroupBits(2);
    auto* voice = createComponent<ComponentBase>(false);
    voice->setUserName("voice_ambience_2");
    auto* uninitialised = new ComponentBase();

    EXPECT_EQ(manager->getComponents("GameObject"), (std::vector<ComponentBase*>{first, second}));
    EXPECT_EQ(manager->getComponents("CollisionBase"), std::vector<ComponentBase*>{collision});
    // Every game object carries its resource coordinator.
    EXPECT_EQ(manager->getComponents("ComponentBase"),
              (std::vector<ComponentBase*>{first, first->getResourceCoordinator(), collision, second,
                                           second->getResourceCoordinator(), voice}));
    EXPECT_TRUE(manager->getComponents(nullptr).empty());
    EXPECT_EQ(manager->searchUserName("ambience"), (std::vector<ComponentBase*>{collision, voice}));
    EXPECT_EQ(manager->getAmbienceComponents(), std::vector<ComponentBase*>{collision});
    EXPECT_EQ(manager->getGroupPauseComponents(), std::vector<ComponentBase*>{collision});
    EXPECT_TRUE(manager->getCameras().empty());
    EXPECT_EQ(manager->getMainCameraComponent(), nullptr);
    delete first;
    EngineTest::destroy(second, voice, uninitialised, collision);
}

TEST_F(ComponentManagerTest, LayerCamerasArePairedAndRemovable) {
    int a = 0, b = 0;
    auto* camera = reinterpret_cast<Xellib::Camera*>(&a);
    auto* other = reinterpret_cast<Xellib::Camera*>(&b);
    EXPECT_EQ(manager->getLayerCamera(1), nullptr);
    manager->setLayerCamera(camera, 1, true);
    EXPECT_EQ(manager->getLayerCamera(1), camera);
    EXPECT_EQ(manager->getLayerCamera(2), camera);
    EXPECT_EQ(manager->getLayerCamera(3), nullptr);
    manager->setLayerCamera(other, 3, true);
    EXPECT_EQ(manager->getLayerCamera(4), other);
    manager->setLayerCamera(other, -1, true); // nothing

    EXPECT_FALSE(manager->removeLayerCamera(other, 1, true));
    EXPECT_TRUE(manager->removeLayerCamera(camera, 1, true));
    EXPECT_EQ(manager->getLayerCamera(2), nullptr);
    EXPECT_FALSE(manager->removeLayerCamera(camera, 9, false));
    EXPECT_TRUE(manager->removeLayerCamera(other, -1, false));
    EXPECT_EQ(manager->getLayerCamera(4), nullptr);
    manager->setLayerCamera(camera, 6, false);
    manager->clearLayerCamera(-1);
    EXPECT_EQ(manager->getLayerCamera(6), nullptr);
}

void countDraw(Xellib::Camera*, void* data) {
    ++*static_cast<int*>(data);
}

TEST_F(ComponentManagerTest, DrawCallbacksAndEffectDraws) {
    int before = 0;
    manager->addDrawCallback(&countDraw, 5, &before);
    manager->runDrawCallbacks(5, false);
    manager->runDrawCallbacks(5, true);
    manager->runDrawCallbacks(12, false);
    EXPECT_EQ(before, 1);
    manager->removeDrawCallback(&countDraw, 5, &before);
    manager->runDrawCallbacks(5, false);
    EXPECT_EQ(before, 1);
    XelEngine::EffectManager& effects = *XelEngine::EffectManager::getInstance();
    for (int layer = 0; layer < 6; ++layer) {
        manager->runDrawCallbacks(layer, true);
    }
    EXPECT_EQ(effects.drawCount(), 2); // layers 2 and 4
}

TEST_F(ComponentManagerTest, DirectionalLightPutsLayerZeroFirst) {
    int light = 0;
    auto* component = reinterpret_cast<XelEngine::Component::DirectionalLightComponent*>(&light);
    manager->setDirectionalLight(component);
    manager->setDirectionalLight(component);
    EXPECT_EQ(manager->getDrawLayers(), (std::vector<int>{0, 1, 2, 3, 4}));
    manager->setDirectionalLight(nullptr);
    EXPECT_EQ(manager->getDrawLayers(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(manager->getDirectionalLight(), nullptr);
}

TEST_F(ComponentManagerTest, AReleasedFieldObjectIsForgotten) {
    GameObject* field = createComponent<GameObject>(false);
    manager->setFieldObject(field);
    EXPECT_EQ(manager->getFieldObject(), field);
    delete field;
    manager->flushRequests(false);
    EXPECT_EQ(manager->getFieldObject(), nullptr);
}

// Registration and deletion requests on an "update" thread while a "sync" thread flushes and
// queries, as the frame phases do; the sanitizers watch the lists.
TEST_F(ComponentManagerTest, RegistrationRacesQueriesSafely) {
    std::atomic<bool> done{false};
    std::thread sync([&] {
        while (!done.load()) {
            manager->flushRequests(true);
            (void)manager->getComponents("GameObject");
            (void)manager->getActiveRoots();
            (void)manager->findUniqueName("nobody");
        }
    });
    std::vector<GameObject*> kept;
    for (int i = 0; i < 300; ++i) {
        GameObject* object = startedObject();
        auto* child = createComponent<ComponentBase>(true);
        object->attachChild(child);
        if (i % 2 == 0) {
            manager->deleteComponent(object);
        } else {
            kept.push_back(object);
        }
    }
    done = true;
    sync.join();
    manager->deleteQueued();
    manager->flushRequests(true);
    EXPECT_EQ(manager->getAllRoots().size(), kept.size());
    // Each kept object, its resource coordinator and its child.
    EXPECT_EQ(manager->getAllComponents().size(), kept.size() * 3);
    for (GameObject* object : kept) {
        delete object;
    }
}

} // namespace
