#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include "Platform/Windows/Kernel.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/System/Framework.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/KindFramework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using XelEngine::ComponentManager;
using XelEngine::createComponent;
using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;

using EngineTest::KindFramework;

// Records each frame call with the thread it ran on: "update@1" by kind, "move@ComponentManager_..."
// by worker name.
class Recorder : public ComponentBase {
public:
    void update(float) override { record("update@" + std::to_string(KindFramework::t_kind)); }
    void applyMove() override {
        record("move@" + Platform::Windows::currentThreadName());
        ComponentBase::applyMove();
    }
    void sync() override {
        record("sync@" + Platform::Windows::currentThreadName() + "/" +
               std::to_string(KindFramework::t_kind));
        ComponentBase::sync();
    }
    void draw(Xellib::Camera*, int layer, bool) override {
        record("draw" + std::to_string(layer) + "@" + std::to_string(KindFramework::t_kind));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(_lock);
        return std::exchange(_log, {});
    }

private:
    void record(std::string what) {
        std::lock_guard lock(_lock);
        _log.push_back(std::move(what));
    }
    std::mutex _lock;
    std::vector<std::string> _log;
};

class ComponentManagerFrame : public EngineTest::EngineFixture {
protected:
    template <typename Body> static void onThread(int kind, Body body) {
        std::thread thread([&] {
            KindFramework::t_kind = kind;
            body();
        });
        thread.join();
    }
    // The framework's order: update phase (Update thread, main thread drawing), then sync phase.
    void frame() {
        onThread(1, [&] { manager->update(1.0f); });
        KindFramework::t_kind = 2;
        manager->draw(-1);
        KindFramework::t_kind = 0;
        onThread(3, [&] {
            manager->sync();
            XelEngine::SyncVariableManager::getInstance()->sync();
        });
    }

    // Roots with one recorder each, created and asked to start on the Update thread.
    void startRecordedRoots(int count, std::vector<GameObject*>& roots, std::vector<Recorder*>& recorders) {
        onThread(1, [&] {
            for (int i = 0; i < count; ++i) {
                GameObject* root = createComponent<GameObject>(false);
                auto* recorder = createComponent<Recorder>(true);
                root->attachChild(recorder);
                root->requestStart(true);
                roots.push_back(root);
                recorders.push_back(recorder);
            }
        });
    }

    KindFramework framework;
};

TEST_F(ComponentManagerFrame, EachPhaseRunsOncePerFrameOnItsThread) {
    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(4, roots, recorders);
    for (int f = 0; f < 4; ++f) {
        frame();
        for (Recorder* recorder : recorders) {
            std::vector<std::string> log = recorder->take();
            std::map<std::string, int> counts;
            for (const std::string& entry : log) {
                ++counts[entry];
            }
            EXPECT_EQ(counts["update@1"], 1) << "frame " << f;
            EXPECT_EQ(counts["move@ComponentManager_ObjectMove"], 1) << "frame " << f;
            // The draw of a frame walks what the previous sync prepared: none in the first frame.
            const int draws = f == 0 ? 0 : 1;
            EXPECT_EQ(counts["draw1@2"], draws) << "frame " << f;
            EXPECT_EQ(counts["sync@ComponentManager_ObjectSync/0"], 1) << "frame " << f;
            EXPECT_EQ(log.size(), 3u + draws) << "frame " << f;
        }
        for (GameObject* root : roots) {
            // Cleared in the sync phase after being moved and drawn.
            EXPECT_EQ(root->getPhaseBits(), 0u);
        }
    }
    for (GameObject* root : roots) {
        manager->deleteComponent(root);
    }
    onThread(3, [&] { manager->sync(); });
    EXPECT_TRUE(manager->getActiveRoots().empty());
}

// A worker is woken only for work of its own: frames without roots leave all three asleep; roots
// without a field are moved and synchronised on their workers while the field worker sleeps; a field
// gives the field worker its pass in every frame.
TEST_F(ComponentManagerFrame, AFrameWakesOnlyTheWorkersThatHaveWork) {
    const auto passesOver = [&](int frames) {
        const ComponentManager::WorkerPasses before = manager->workerPasses();
        for (int f = 0; f < frames; ++f) {
            frame();
        }
        const ComponentManager::WorkerPasses after = manager->workerPasses();
        return std::vector<std::uint32_t>{after.field - before.field, after.move - before.move,
                                          after.sync - before.sync};
    };
    EXPECT_EQ(passesOver(3), (std::vector<std::uint32_t>{0, 0, 0})) << "no roots";

    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(2, roots, recorders);
    EXPECT_EQ(passesOver(3), (std::vector<std::uint32_t>{0, 3, 3})) << "roots, no field";
    for (Recorder* recorder : recorders) {
        const std::vector<std::string> log = recorder->take();
        EXPECT_EQ(std::count(log.begin(), log.end(), "move@ComponentManager_ObjectMove"), 3);
        EXPECT_EQ(std::count(log.begin(), log.end(), "sync@ComponentManager_ObjectSync/0"), 3);
    }

    GameObject* field = nullptr;
    onThread(1, [&] {
        field = createComponent<GameObject>(false);
        field->requestStart(true);
    });
    manager->setFieldObject(field);
    EXPECT_EQ(passesOver(3), (std::vector<std::uint32_t>{3, 3, 3})) << "roots and a field";
    for (GameObject* root : roots) {
        EXPECT_EQ(root->getPhaseBits(), 0u) << "moved, drawn and synchronised";
    }

    manager->setFieldObject(nullptr);
    for (GameObject* root : roots) {
        manager->deleteComponent(root);
    }
    manager->deleteComponent(field);
    onThread(3, [&] { manager->sync(); });
    EXPECT_EQ(passesOver(3), (std::vector<std::uint32_t>{0, 0, 0})) << "no roots again";
}

// A plain component that pushes its tree each update: no move step of its own.
class Pusher : public ComponentBase {
public:
    void update(float) override { addMove({1.0f, 0.0f, 0.0f, 0.0f}, false); }
};

TEST_F(ComponentManagerFrame, TreesWithoutMoveWorkPassTheMoveWalkAndAMoveAddedInTheUpdateLands) {
    std::vector<GameObject*> idle;
    GameObject* pushed = nullptr;
    onThread(1, [&] {
        for (int i = 0; i < 3; ++i) {
            GameObject* root = createComponent<GameObject>(false);
            root->attachChild(createComponent<ComponentBase>(true));
            root->requestStart(true);
            idle.push_back(root);
        }
        pushed = createComponent<GameObject>(false);
        pushed->attachChild(createComponent<Pusher>(true));
        pushed->requestStart(true);
    });
    for (int f = 0; f < 3; ++f) {
        frame();
        for (GameObject* root : idle) {
            EXPECT_EQ(root->getPhaseBits(), 0u) << "moved, drawn and synchronised in frame " << f;
        }
    }
    Xellib::Vector4 at;
    pushed->getWorldPosition(at);
    // Started in the first frame's update, pushed in each one.
    EXPECT_EQ(at.x, 3.0f);
    for (GameObject* root : idle) {
        manager->deleteComponent(root);
    }
    manager->deleteComponent(pushed);
    onThread(3, [&] { manager->sync(); });
}

// The draw runs beside the update as in a real frame, so roots reach the move and sync queues while
// the workers are busy, spinning or asleep. Each root moved and drawn is synchronised by the worker
// before the sync phase begins: a wake-up lost on the way leaves it for the sync phase instead.
TEST_F(ComponentManagerFrame, WorkersSynchroniseEachMovedAndDrawnRootBeforeTheSyncPhase) {
    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(64, roots, recorders);
    std::vector<std::map<std::string, int>> counts(recorders.size());
    const auto gather = [&] {
        for (std::size_t i = 0; i < recorders.size(); ++i) {
            for (const std::string& entry : recorders[i]->take()) {
                ++counts[i][entry.substr(0, entry.find('/'))];
            }
        }
    };
    const auto allSynced = [&] {
        return std::all_of(counts.begin(), counts.end(),
                           [](auto& c) { return c["sync@ComponentManager_ObjectSync"] == 1; });
    };
    for (int f = 0; f < 40; ++f) {
        std::thread update([&] {
            KindFramework::t_kind = 1;
            manager->update(1.0f);
        });
        KindFramework::t_kind = 2;
        manager->draw(-1);
        KindFramework::t_kind = 0;
        update.join();
        if (f > 0) {
            // The first frame draws nothing and has no sync worker until its sync phase.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            for (gather(); !allSynced() && std::chrono::steady_clock::now() < deadline; gather()) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ASSERT_TRUE(allSynced()) << "frame " << f;
        }
        onThread(3, [&] {
            manager->sync();
            XelEngine::SyncVariableManager::getInstance()->sync();
        });
        gather();
        for (auto& c : counts) {
            ASSERT_EQ(c["move@ComponentManager_ObjectMove"], 1) << "frame " << f;
            ASSERT_EQ(c["sync@ComponentManager_ObjectSync"], 1) << "frame " << f;
            c.clear();
        }
    }
    for (GameObject* root : roots) {
        manager->deleteComponent(root);
    }
    onThread(3, [&] { manager->sync(); });
}

// The sync worker's walk rewrites the snapshots the draw walk reads, so a root is handed to it only once
// every layer it is drawn in this frame was drawn. Here a layer joins the tree after the root's early
// sync walk: the root is still drawn in it next frame.
TEST_F(ComponentManagerFrame, ARootReachesTheSyncWorkerOnlyAfterItsLastLayerIsDrawn) {
    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(1, roots, recorders);
    Recorder* recorder = recorders[0];
    const auto syncedWithin = [&](std::chrono::milliseconds limit, std::vector<std::string>& log) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (std::string& entry : recorder->take()) {
                log.push_back(std::move(entry));
            }
            if (std::find(log.begin(), log.end(), "sync@ComponentManager_ObjectSync/0") != log.end()) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    frame();
    frame();
    recorder->take();
    onThread(1, [&] { manager->update(1.0f); });
    KindFramework::t_kind = 2;
    manager->draw(-1);
    KindFramework::t_kind = 0;
    std::vector<std::string> log;
    ASSERT_TRUE(syncedWithin(std::chrono::seconds(5), log));
    // Later in the same update phase, after the root's early sync walk.
    onThread(1, [&] { recorder->setDrawLayer(2, true); });
    onThread(3, [&] {
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    });
    recorder->take();

    onThread(1, [&] { manager->update(1.0f); });
    KindFramework::t_kind = 2;
    manager->draw(1);
    log.clear();
    EXPECT_FALSE(syncedWithin(std::chrono::milliseconds(300), log)) << "walked before layer 2 was drawn";
    manager->draw(2);
    manager->endDraw();
    KindFramework::t_kind = 0;
    EXPECT_TRUE(syncedWithin(std::chrono::seconds(5), log));
    onThread(3, [&] {
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    });
    manager->deleteComponent(roots[0]);
    onThread(3, [&] { manager->sync(); });
}

// A recorder of the kind UI elements and effect objects are: its tree is left to the sync phase.
class SyncPhaseRecorder : public Recorder {
public:
    SyncPhaseRecorder() {
        _featureBits |= kSyncPhaseOnly;
        updateSubtreeFlags(this);
    }
};

// Screens change their elements from their own update, after the engine's: a tree holding such a
// component is moved and drawn like any other, but only the sync phase synchronises it.
TEST_F(ComponentManagerFrame, ATreeLeftToTheSyncPhaseIsNotWalkedEarly) {
    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(1, roots, recorders);
    GameObject* screen = nullptr;
    auto* element = createComponent<SyncPhaseRecorder>(true);
    onThread(1, [&] {
        screen = createComponent<GameObject>(false);
        screen->attachChild(element);
        screen->requestStart(true);
    });
    EXPECT_NE(screen->getSubtreeFeatureBits() & ComponentBase::kSyncPhaseOnly, 0u);
    frame();
    frame();
    recorders[0]->take();
    element->take();
    onThread(1, [&] { manager->update(1.0f); });
    KindFramework::t_kind = 2;
    manager->draw(-1);
    KindFramework::t_kind = 0;
    // The plain tree, moved and drawn, reaches the worker in this update phase.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> plain;
    while (std::find(plain.begin(), plain.end(), "sync@ComponentManager_ObjectSync/0") == plain.end() &&
           std::chrono::steady_clock::now() < deadline) {
        for (std::string& entry : recorders[0]->take()) {
            plain.push_back(std::move(entry));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(std::find(plain.begin(), plain.end(), "sync@ComponentManager_ObjectSync/0"), plain.end());
    std::vector<std::string> early = element->take();
    EXPECT_EQ(std::count(early.begin(), early.end(), "move@ComponentManager_ObjectMove"), 1);
    EXPECT_EQ(std::count(early.begin(), early.end(), "draw1@2"), 1);
    EXPECT_EQ(std::count_if(early.begin(), early.end(),
                            [](const std::string& e) { return e.rfind("sync@", 0) == 0; }),
              0)
        << "synchronised in the update phase";
    onThread(3, [&] {
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    });
    const std::vector<std::string> late = element->take();
    EXPECT_EQ(std::count_if(late.begin(), late.end(),
                            [](const std::string& e) { return e.rfind("sync@", 0) == 0; }),
              1);
    manager->deleteComponent(roots[0]);
    manager->deleteComponent(screen);
    onThread(3, [&] { manager->sync(); });
}

// Destructors run at the deletion point release what their components held, under the locks of the
// resource database, the arenas and the data bases; a loader holds those while it builds components
// here. So the manager's own lock is not held while they run: another thread registers meanwhile.
class RegistersFromAnotherThread : public ComponentBase {
public:
    ~RegistersFromAnotherThread() override {
        other = std::async(std::launch::async, [] { return createComponent<ComponentBase>(false); });
        // Bounded, so that a manager holding its lock here fails the case instead of hanging it.
        registeredMeanwhile = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    static inline bool registeredMeanwhile = false;
    static inline std::future<ComponentBase*> other;
};

TEST_F(ComponentManagerFrame, DestructorsAtTheDeletionPointRunWithoutTheManagersLock) {
    onThread(3, [&] { manager->sync(); }); // from now on deletion waits for the sync phase
    auto* doomed = createComponent<RegistersFromAnotherThread>(false);
    manager->deleteComponent(doomed);
    RegistersFromAnotherThread::registeredMeanwhile = false;
    onThread(3, [&] { manager->sync(); });
    EXPECT_TRUE(RegistersFromAnotherThread::registeredMeanwhile);
    ComponentBase* created = RegistersFromAnotherThread::other.get();
    EXPECT_TRUE(manager->isRegistered(created));
    delete created;
}

TEST_F(ComponentManagerFrame, ARootDeletedAfterItsSnapshotIsSkippedByTheNextDraw) {
    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(3, roots, recorders);
    frame();
    frame();
    onThread(1, [&] { manager->update(1.0f); });
    KindFramework::t_kind = 2;
    manager->draw(-1);
    KindFramework::t_kind = 0;
    // Queued after the update's flushes: the sync phase snapshots the root, then deletes it.
    onThread(1, [&] { manager->deleteComponent(roots[1]); });
    onThread(3, [&] {
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    });
    ASSERT_EQ(manager->getAllRoots().size(), 2u);
    recorders[0]->take();
    recorders[2]->take();

    // Under the address sanitizer a draw or an end of drawing through the dead entry fails here.
    onThread(1, [&] { manager->update(1.0f); });
    KindFramework::t_kind = 2;
    manager->draw(-1);
    KindFramework::t_kind = 0;
    for (Recorder* recorder : {recorders[0], recorders[2]}) {
        const std::vector<std::string> log = recorder->take();
        EXPECT_EQ(std::count(log.begin(), log.end(), "draw1@2"), 1);
    }
    onThread(3, [&] { manager->sync(); });
}

// A frame in which the engine's update does not run (its task suspended): the sync still hands this
// frame's roots to the sync worker and waits for that walk, not for the "done" of the frame before,
// so a root deleted in that sync is no longer queued for a walk in the next frame.
TEST_F(ComponentManagerFrame, ASyncWithoutAnUpdateWaitsForItsOwnWalk) {
    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(3, roots, recorders);
    frame();
    frame();
    for (Recorder* recorder : recorders) {
        recorder->take();
    }
    KindFramework::t_kind = 2;
    manager->draw(-1);
    KindFramework::t_kind = 0;
    onThread(1, [&] { manager->deleteComponent(roots[1]); });
    onThread(3, [&] {
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    });
    ASSERT_EQ(manager->getAllRoots().size(), 2u);
    for (Recorder* recorder : {recorders[0], recorders[2]}) {
        const std::vector<std::string> log = recorder->take();
        EXPECT_EQ(std::count(log.begin(), log.end(), "sync@ComponentManager_ObjectSync/0"), 1)
            << "walked before the sync ended";
    }
    // Under the address sanitizer a walk of the deleted root's tree fails here.
    for (int f = 0; f < 2; ++f) {
        frame();
    }
    for (Recorder* recorder : {recorders[0], recorders[2]}) {
        const std::vector<std::string> log = recorder->take();
        EXPECT_EQ(std::count(log.begin(), log.end(), "sync@ComponentManager_ObjectSync/0"), 2);
    }
}

TEST_F(ComponentManagerFrame, FirstFrameDeletesAtTheEndOfItsUpdate) {
    GameObject* root = createComponent<GameObject>(false);
    root->requestStart(true);
    manager->deleteComponent(root);
    onThread(1, [&] { manager->update(1.0f); });
    EXPECT_TRUE(manager->getAllRoots().empty());

    // From the second frame on deletion waits for the sync phase.
    GameObject* later = createComponent<GameObject>(false);
    later->requestStart(true);
    onThread(3, [&] { manager->sync(); });
    manager->deleteComponent(later);
    onThread(1, [&] { manager->update(1.0f); });
    EXPECT_FALSE(manager->getAllRoots().empty());
    onThread(3, [&] { manager->sync(); });
    EXPECT_TRUE(manager->getAllRoots().empty());
}

TEST_F(ComponentManagerFrame, DrawAllFollowsTheLayerListAndEndsTheDrawOnce) {
    static std::vector<int> order;
    order.clear();
    const auto note = [](Xellib::Camera*, void* data) {
        order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data)));
    };
    for (int layer = 0; layer <= 12; ++layer) {
        manager->addDrawCallback(note, layer, reinterpret_cast<void*>(static_cast<intptr_t>(layer)));
    }
    manager->setDrawLayers({0, 6, 7, 8, 1, 2, 9, -1, 3, 4, 11, 12});
    KindFramework::t_kind = 2;
    manager->draw(-1);
    KindFramework::t_kind = 0;
    EXPECT_EQ(order, (std::vector<int>{0, 6, 7, 8, 1, 2, 9, 3, 4, 11, 12}));
}

TEST_F(ComponentManagerFrame, LayerCameraIsCopiedForTheDrawSide) {
    Xellib::Camera camera;
    manager->setLayerCamera(&camera, 1, true);
    static Xellib::Camera* seen = nullptr;
    manager->addDrawCallback([](Xellib::Camera* c, void*) { seen = c; }, 1, nullptr);
    onThread(3, [&] { manager->sync(); });
    camera.setFov(1.0f); // after the copy: the draw side keeps the synchronised lens
    KindFramework::t_kind = 2;
    manager->draw(1);
    KindFramework::t_kind = 0;
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen, &camera);
    EXPECT_FLOAT_EQ(seen->getFov(), 0.6981316f);

    // Without a camera a layer draws with the default camera.
    seen = nullptr;
    manager->addDrawCallback([](Xellib::Camera* c, void*) { seen = c; }, 5, nullptr);
    manager->draw(5);
    ASSERT_NE(seen, nullptr);
    EXPECT_FLOAT_EQ(seen->getViewMatrix().m[2][3], -10.0f);
}

} // namespace

namespace {

// A root another thread holds while the sync phase runs is snapshotted once it is free, with the
// layers it had then; the others are not held up by it.
TEST_F(ComponentManagerFrame, ARootHeldElsewhereDuringTheSyncIsSnapshottedOnceFree) {
    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(3, roots, recorders);
    frame();
    onThread(1, [&] {
        manager->update(1.0f);
        recorders[1]->setDrawLayer(3, true);
    });
    manager->lockObject(roots[1]);
    std::thread syncThread([&] {
        KindFramework::t_kind = 3;
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    });
    // Let the sync phase reach the held root before letting go of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    manager->unlockObject(roots[1]);
    syncThread.join();
    for (Recorder* recorder : recorders) {
        recorder->take();
    }
    KindFramework::t_kind = 2;
    manager->draw(1);
    manager->draw(3);
    KindFramework::t_kind = 0;
    EXPECT_EQ(recorders[0]->take(), std::vector<std::string>{"draw1@2"});
    EXPECT_EQ(recorders[1]->take(), (std::vector<std::string>{"draw1@2", "draw3@2"}));
    EXPECT_EQ(recorders[2]->take(), std::vector<std::string>{"draw1@2"});
    EXPECT_EQ(manager->rootLockUseCount(roots[1]), 0);
    for (GameObject* root : roots) {
        manager->deleteComponent(root);
    }
    onThread(3, [&] { manager->sync(); });
}

// The sync phase reads without its lock only a tree the sync worker walked in this pass. A root whose
// walk is still to come (held here by another thread, which changes its layers meanwhile) is
// snapshotted once it is free, also after a pass that walked every root.
TEST_F(ComponentManagerFrame, OnlyTreesWalkedInThisPassAreSnapshottedWithoutTheirLock) {
    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(3, roots, recorders);
    frame();
    frame(); // the worker walked every root in this pass
    onThread(1, [&] { manager->update(1.0f); });
    manager->lockObject(roots[0]);
    KindFramework::t_kind = 2;
    manager->draw(-1); // queues the roots: the worker waits for the first
    KindFramework::t_kind = 0;
    std::thread syncThread([&] {
        KindFramework::t_kind = 3;
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    });
    // Let the sync phase reach the held root before its layers change and it is let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    recorders[0]->setDrawLayer(3, true);
    manager->unlockObject(roots[0]);
    syncThread.join();
    for (Recorder* recorder : recorders) {
        recorder->take();
    }
    KindFramework::t_kind = 2;
    manager->draw(3);
    KindFramework::t_kind = 0;
    EXPECT_EQ(recorders[0]->take(), std::vector<std::string>{"draw3@2"});
    for (GameObject* root : roots) {
        manager->deleteComponent(root);
    }
    onThread(3, [&] { manager->sync(); });
}

// A snapshot entry keeps last frame's reference while it is to the same root. A root made where one
// deleted after its snapshot lived, at the same place in the active list, is another component: the
// entry is taken again and the new root is drawn.
TEST_F(ComponentManagerFrame, ANewRootWhereADeletedOneLivedIsDrawnThroughItsOwnSnapshot) {
    std::vector<GameObject*> roots;
    std::vector<Recorder*> recorders;
    startRecordedRoots(1, roots, recorders);
    frame();
    frame();
    GameObject* const old = roots[0];
    onThread(1, [&] { manager->update(1.0f); });
    KindFramework::t_kind = 2;
    manager->draw(-1);
    KindFramework::t_kind = 0;
    // Queued after the update's flushes: the sync phase snapshots the root, then deletes it.
    onThread(1, [&] { manager->deleteComponent(old); });
    onThread(3, [&] {
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    });
    // Roots are made until one gets the freed slot (under the address sanitizer a freed slot comes
    // back only after every other free one).
    std::vector<GameObject*> spare;
    GameObject* fresh = nullptr;
    Recorder* recorder = nullptr;
    onThread(1, [&] {
        for (int i = 0; i < 4096 && fresh == nullptr; ++i) {
            GameObject* root = createComponent<GameObject>(false);
            (root == old ? fresh : spare.emplace_back()) = root;
        }
        if (fresh != nullptr) {
            recorder = createComponent<Recorder>(true);
            fresh->attachChild(recorder);
            fresh->requestStart(true);
        }
    });
    ASSERT_NE(fresh, nullptr);
    frame();
    recorder->take();
    KindFramework::t_kind = 2;
    manager->draw(1);
    KindFramework::t_kind = 0;
    EXPECT_EQ(recorder->take(), std::vector<std::string>{"draw1@2"});
    onThread(1, [&] {
        manager->deleteComponent(fresh);
        for (GameObject* root : spare) {
            manager->deleteComponent(root);
        }
    });
    onThread(3, [&] { manager->sync(); });
}

} // namespace

namespace {

// A root that adds a step to its own move each update, and whose move walk can be held inside the
// application of its move, after the move was read and before it is cleared.
class HeldRoot : public GameObject {
public:
    void update(float step) override {
        GameObject::update(step);
        addMove({1.0f, 0.0f, 0.0f, 1.0f}, false);
    }
    void setLocalPosition(const Xellib::Vector4& position) override {
        if (holdWalk.exchange(false)) {
            std::unique_lock lock(_lock);
            inWalk = true;
            _changed.notify_all();
            // Lets go once another thread waits for this root's lock, or has added without it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!added && XelEngine::getComponentManager()->rootLockUseCount(this) < 2 &&
                   std::chrono::steady_clock::now() < deadline) {
                _changed.wait_for(lock, std::chrono::milliseconds(1));
            }
        }
        GameObject::setLocalPosition(position);
    }
    // From another thread while the walk is held: adds the move, then lets the walk go on.
    void addMoveDuringWalk(const Xellib::Vector4& move) {
        {
            std::unique_lock lock(_lock);
            ASSERT_TRUE(_changed.wait_for(lock, std::chrono::seconds(10), [this] { return inWalk; }));
        }
        addMove(move, false);
        std::lock_guard lock(_lock);
        added = true;
        _changed.notify_all();
    }

    std::atomic<bool> holdWalk{false};
    bool inWalk = false;
    bool added = false;

private:
    std::mutex _lock;
    std::condition_variable _changed;
};

// A hit in the pair pass moves an earlier root whose move walk is under way on the move worker. The
// move is neither torn nor lost: it waits for that walk and is applied by the next frame's.
TEST_F(ComponentManagerFrame, AMoveAddedDuringTheRootsMoveWalkIsKeptForTheNextFrame) {
    HeldRoot* held = nullptr;
    std::vector<GameObject*> bodies;
    std::vector<XelEngine::Component::CollisionBase*> spheres;
    onThread(1, [&] {
        held = createComponent<HeldRoot>(false);
        held->requestStart(true);
        for (int i = 0; i < 2; ++i) {
            GameObject* body = createComponent<GameObject>(false);
            auto* sphere = createComponent<XelEngine::Component::CollisionBase>(true);
            sphere->setSphere(1.0f);
            sphere->mask = sphere->group = 1;
            body->attachChild(sphere);
            body->requestStart(true);
            bodies.push_back(body);
            spheres.push_back(sphere);
        }
    });
    struct Context {
        HeldRoot* held;
        std::atomic<int> hits{0};
    } context{held};
    spheres[1]->addHitCallback(
        [](void* data, XelEngine::Component::HitList, XelEngine::Component::CollisionBase*) {
            auto* context = static_cast<Context*>(data);
            if (context->hits.fetch_add(1) == 0) {
                context->held->addMoveDuringWalk({0.0f, 0.0f, 5.0f, 1.0f});
            }
        },
        &context);
    held->holdWalk = true;
    onThread(1, [&] { manager->update(1.0f); });
    ASSERT_EQ(context.hits.load(), 1);
    ASSERT_TRUE(held->inWalk);
    EXPECT_EQ(held->getLocalPosition().x, 1.0f);
    EXPECT_EQ(held->getLocalPosition().z, 0.0f);
    EXPECT_TRUE(held->isMovePending());
    EXPECT_EQ(held->getMove().z, 5.0f);

    onThread(1, [&] { manager->update(1.0f); });
    EXPECT_EQ(held->getLocalPosition().x, 2.0f);
    EXPECT_EQ(held->getLocalPosition().z, 5.0f);
    EXPECT_FALSE(held->isMovePending());
    manager->deleteComponent(held);
    for (GameObject* body : bodies) {
        manager->deleteComponent(body);
    }
    onThread(3, [&] { manager->sync(); });
}

// A sphere that writes down every partner the pair pass hands it, before the shape test.
class PairSphere : public XelEngine::Component::CollisionBase {
public:
    bool acceptPartner(XelEngine::Component::CollisionBase* partner) override {
        met->insert(std::minmax<const void*>(this, partner));
        return true;
    }
    std::set<std::pair<const void*, const void*>>* met = nullptr;
};

class ComponentManagerPairPass : public ComponentManagerFrame {
protected:
    // A started root at the position with a sphere of that radius for each offset.
    GameObject* body(const Xellib::Vector4& at, float radius, std::vector<Xellib::Vector4> offsets = {{}}) {
        GameObject* root = createComponent<GameObject>(false);
        root->setLocalPosition(at);
        for (const Xellib::Vector4& offset : offsets) {
            auto* sphere = createComponent<PairSphere>(true);
            sphere->met = &met;
            sphere->setLocalPosition({offset.x, offset.y, offset.z, 1.0f});
            sphere->setSphere(radius);
            sphere->mask = sphere->group = 1;
            root->attachChild(sphere);
        }
        root->requestStart(true);
        roots.push_back(root);
        return root;
    }
    PairSphere* sphereOf(GameObject* root, std::size_t index = 0) {
        std::vector<PairSphere*> spheres;
        for (ComponentBase* child : root->getChildren()) {
            if (auto* sphere = dynamic_cast<PairSphere*>(child)) {
                spheres.push_back(sphere);
            }
        }
        return spheres.at(index);
    }
    void TearDown() override {
        for (GameObject* root : roots) {
            manager->deleteComponent(root);
        }
        onThread(3, [&] { manager->sync(); });
        ComponentManagerFrame::TearDown();
    }

    std::set<std::pair<const void*, const void*>> met;
    std::vector<GameObject*> roots;
};

// The pass meets exactly the pairs of roots isNear finds near: moving and still, one sphere or two,
// roots that may always collide and roots without collision, on a crowded floor.
TEST_F(ComponentManagerPairPass, MeetsThePairsOfEveryNearRootAndNoOther) {
    std::mt19937 random(75);
    std::uniform_real_distribution<float> place(0.0f, 30.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    onThread(1, [&] {
        for (int i = 0; i < 150; ++i) {
            const Xellib::Vector4 at{place(random), 2.0f * unit(random), place(random), 1};
            const float radius = 0.8f + 0.6f * unit(random);
            GameObject* root = i % 5 == 1    ? body(at, radius, {{}, {1.5f, 0, 0, 1}})
                               : i % 10 == 3 ? body(at, radius, {})
                                             : body(at, radius);
            if (i % 4 == 0) {
                root->addMove({3.0f * unit(random), 0, 3.0f * unit(random), 0}, false);
            }
        }
        sphereOf(roots[7])->setParentJoint("hand"); // near every root with collision
    });
    onThread(1, [&] { manager->update(1.0f); }); // started: the first pass
    met.clear();
    for (std::size_t i = 0; i < roots.size(); i += 4) {
        roots[i]->addMove({3.0f * unit(random), 0, 3.0f * unit(random), 0}, false);
    }
    std::set<std::pair<const void*, const void*>> expected;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        for (std::size_t k = i + 1; k < roots.size(); ++k) {
            if (!roots[i]->isNear(roots[k])) {
                continue;
            }
            for (const auto* a : roots[i]->refreshCollisionSnapshot()) {
                for (const auto* b : roots[k]->refreshCollisionSnapshot()) {
                    expected.insert(std::minmax<const void*>(a, b));
                }
            }
        }
    }
    onThread(1, [&] { manager->update(1.0f); });
    std::set<std::pair<const void*, const void*>> apart;
    for (const auto& pair : met) {
        if (static_cast<const ComponentBase*>(pair.first)->getRoot() !=
            static_cast<const ComponentBase*>(pair.second)->getRoot()) {
            apart.insert(pair);
        }
    }
    EXPECT_GT(expected.size(), 150u);
    EXPECT_EQ(apart, expected);
}

// A hit handler that moves or grows a later root is seen by that root's later pairs; one that moves
// a root away takes its pair out.
TEST_F(ComponentManagerPairPass, AHitHandlersChangesReachTheRestOfItsPass) {
    GameObject* comes = nullptr;
    GameObject* waits = nullptr;
    GameObject* grows = nullptr;
    GameObject* beside = nullptr;
    GameObject* leaves = nullptr;
    onThread(1, [&] {
        body({0, 0, 0, 1}, 1.0f);
        body({1, 0, 0, 1}, 1.0f); // touches the first
        comes = body({100, 0, 0, 1}, 1.0f);
        waits = body({200, 0, 0, 1}, 1.0f);
        grows = body({300, 0, 0, 1}, 1.0f);
        beside = body({310, 0, 0, 1}, 1.0f);
        leaves = body({400, 0, 0, 1}, 1.0f);
        body({401, 0, 0, 1}, 1.0f); // near the one that leaves
    });
    onThread(1, [&] { manager->update(1.0f); }); // started
    struct Changes {
        GameObject* comes;
        GameObject* beside;
        GameObject* leaves;
        std::atomic<int> hits{0};
    } changes{comes, beside, leaves};
    sphereOf(roots[1])->addHitCallback(
        [](void* data, XelEngine::Component::HitList, XelEngine::Component::CollisionBase*) {
            auto* changes = static_cast<Changes*>(data);
            if (changes->hits.fetch_add(1) == 0) {
                changes->comes->setLocalPosition({201, 0, 0, 1});
                dynamic_cast<PairSphere*>(changes->beside->getChildren().back())->setSphere(10.0f);
                changes->leaves->setLocalPosition({500, 0, 0, 1});
            }
        },
        &changes);
    met.clear();
    onThread(1, [&] { manager->update(1.0f); });
    ASSERT_EQ(changes.hits.load(), 1);
    // By value: std::minmax hands back references to its arguments.
    const auto pair = [&](GameObject* a, GameObject* b) -> std::pair<const void*, const void*> {
        return std::minmax<const void*>(sphereOf(a), sphereOf(b));
    };
    EXPECT_EQ(met, (std::set<std::pair<const void*, const void*>>{pair(roots[0], roots[1]),
                                                                  pair(comes, waits), pair(grows, beside)}));
}

} // namespace
