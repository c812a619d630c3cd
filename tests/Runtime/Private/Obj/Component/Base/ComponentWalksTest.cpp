#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/Framework.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <barrier>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using XelEngine::createComponent;
using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::LayerList;
using Xellib::Vector4;

using ThreadKindFramework = EngineTest::KindFramework;

// A root's live words, one address pair per component in walk order.
std::vector<ComponentBase::LiveLines> liveLines(const ComponentBase* root) {
    std::vector<ComponentBase::LiveLines> out;
    const auto& live = root->impl().walkLines->live;
    ComponentBase::forEachLiveLine(live.data(), live.data() + live.size(),
                                   [&out](const ComponentBase::LiveLines& lines) { out.push_back(lines); });
    return out;
}

// Records what the walks ask of it into a shared log.
class Probe : public ComponentBase {
public:
    Probe(std::string name, std::vector<std::string>& log) : _name(std::move(name)), _log(&log) {}
    const std::string& name() const { return _name; }
    void update(float) override { record(".update"); }
    void applyMove() override {
        record(".move");
        ComponentBase::applyMove();
    }
    void sync() override {
        record(".sync");
        ComponentBase::sync();
    }
    void draw(Xellib::Camera*, int layer, bool) override {
        record(".draw" + std::to_string(layer));
        getWorldPosition(drawnPosition);
    }
    void altDraw(Xellib::Camera*, int layer, bool) override { record(".alt" + std::to_string(layer)); }
    void drawDebug(Xellib::Camera*, int layer) override { record(".debug" + std::to_string(layer)); }
    void drawDebug2(Xellib::Camera*, int layer) override { record(".debugTwo" + std::to_string(layer)); }
    Vector4 drawnPosition{};

private:
    void record(const std::string& what) {
        std::lock_guard lock(s_logLock);
        _log->push_back(_name + what);
    }
    static inline std::mutex s_logLock;
    std::string _name;
    std::vector<std::string>* _log;
};

// Runs a test's per-frame changes from inside the update walk, the phase in which game code changes
// its tree; once its root has moved, the sync worker may be walking that tree.
class FrameChanges : public ComponentBase {
public:
    explicit FrameChanges(std::function<void(int)> change) : _change(std::move(change)) {}
    void update(float) override { _change(_frame++); }

private:
    std::function<void(int)> _change;
    int _frame = 0;
};

class ComponentWalks : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ThreadKindFramework::t_kind = 0;
    }
    Probe* probe(const std::string& name) { return createComponent<Probe>(false, name, log); }
    GameObject* startedRoot() {
        GameObject* root = nullptr;
        XelEngine::createGameObject(manager.get(), root);
        manager->flushRequests(true);
        return root;
    }
    // A started root with two plain children, walked once by the sync walk so its walk lines list them.
    GameObject* rootWithTwoChildren(ComponentBase*& a, ComponentBase*& b) {
        GameObject* root = startedRoot();
        a = createComponent<ComponentBase>(false);
        b = createComponent<ComponentBase>(false);
        root->attachChild(a);
        root->attachChild(b);
        root->walkSync();
        return root;
    }
    // What a frame's sync phase does for one root and the copies.
    void syncFrame(GameObject* root) {
        root->walkSync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    ThreadKindFramework framework;
};

TEST_F(ComponentWalks, UpdateMoveAndSyncVisitInOrderAndObeyTheFlags) {
    GameObject* root = startedRoot();
    Probe* a = probe("a");
    Probe* a1 = probe("a1");
    Probe* a2 = probe("a2");
    Probe* b = probe("b");
    root->attachChild(a);
    a->attachChild(a1);
    a->attachChild(a2);
    root->attachChild(b);

    root->walkUpdate(1.0f);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.update", "a1.update", "a2.update", "b.update"}));

    // Paused: not updated, no move of its own, still synchronised; its children go on.
    a->setPause(true, false);
    b->setActive(false);
    root->walkUpdate(1.0f);
    EXPECT_EQ(take(), (std::vector<std::string>{"a1.update", "a2.update"}));
    root->walkMove();
    EXPECT_EQ(take(), (std::vector<std::string>{"a1.move", "a2.move"}));
    root->walkSync();
    EXPECT_EQ(take(), (std::vector<std::string>{"a.sync", "a1.sync", "a2.sync"}));

    // An inactive component loses its move; its subtree is not visited.
    b->impl().inheritanceMask = 6; // keeps its own move
    b->addMove({1.0f, 0.0f, 0.0f, 1.0f}, false);
    ASSERT_TRUE(b->isMovePending());
    root->walkMove();
    take();
    EXPECT_FALSE(b->isMovePending());
    EXPECT_EQ(b->getMove().x, 0.0f);
    delete root;
    EngineTest::destroy(a1, a2, a, b);
}

TEST_F(ComponentWalks, TheTransformWalkRunsOnlyForChangedTreesAndSyncRefreshesCaches) {
    GameObject* root = startedRoot();
    auto* child = createComponent<ComponentBase>(false);
    root->attachChild(child);
    child->setLocalPosition({1, 2, 3, 1});
    root->setLocalPosition({10, 0, 0, 1});
    EXPECT_TRUE(root->isTreeChanged());
    root->walkSync();
    EXPECT_FALSE(root->isTreeChanged());
    EXPECT_FALSE(child->impl().matrixStale);
    EXPECT_FALSE(child->impl().positionStale); // refreshed for the copy
    EXPECT_EQ(child->impl().syncVariable.worldPosition.x, 11.0f);
    delete root;
    delete child;
}

TEST_F(ComponentWalks, DrawLayersPruneTheDrawWalk) {
    GameObject* root = startedRoot();
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* b1 = probe("b1");
    root->attachChild(a);
    root->attachChild(b);
    b->attachChild(b1);
    b1->setDrawLayer(3, true);
    b1->setDrawLayer(3, true); // a second add counts nothing
    EXPECT_EQ(root->getDrawLayers(), (std::vector<int>{1, 3}));

    root->walkDraw(nullptr, 3, false);
    EXPECT_EQ(take(), std::vector<std::string>{"b1.draw3"});
    root->walkDraw(nullptr, 1, false);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.draw1", "b.draw1", "b1.draw1"}));

    // Removing a layer a sibling lacks leaves the counts alone.
    a->setDrawLayer(3, false);
    EXPECT_EQ(root->getDrawLayers(), (std::vector<int>{1, 3}));
    b1->setDrawLayer(3, false);
    EXPECT_EQ(root->getDrawLayers(), std::vector<int>{1});
    root->walkDraw(nullptr, 3, false);
    EXPECT_TRUE(take().empty());

    // Not rendered: no own draw, the children still draw. Alternative draw in layer 1 only.
    b->setRender(false, false);
    b1->setAltDraw(true);
    b1->setDrawLayer(2, true);
    root->walkDraw(nullptr, 1, false);
    root->walkDraw(nullptr, 2, false);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.draw1", "b1.alt1", "b1.draw2"}));

    // The draw flags are set and cleared one by one.
    b1->setDebugDraw(true);
    b1->setDebugDraw2(true);
    b1->setAltDraw(false);
    root->walkDraw(nullptr, 1, false);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.draw1", "b1.draw1", "b1.debug1", "b1.debugTwo1"}));
    b1->setDebugDraw(false);
    root->walkDraw(nullptr, 2, false);
    EXPECT_EQ(take(), (std::vector<std::string>{"b1.draw2", "b1.debugTwo2"}));
    delete root;
    EngineTest::destroy(b1, b, a);
}

TEST_F(ComponentWalks, TheSynchronisedDrawWalkReadsOnlySnapshots) {
    GameObject* root = startedRoot();
    Probe* a = probe("a");
    root->attachChild(a);
    syncFrame(root);
    take();

    // Added after the sync: not drawn until the next sync. Deleted after it: not drawn.
    Probe* late = probe("late");
    root->attachChild(late);
    late->setDrawLayer(4, true);
    root->walkDraw(nullptr, 1, true);
    EXPECT_EQ(take(), std::vector<std::string>{"a.draw1"});
    root->walkDraw(nullptr, 4, true);
    EXPECT_TRUE(take().empty());
    syncFrame(root);
    take();
    root->walkDraw(nullptr, 4, true);
    EXPECT_EQ(take(), std::vector<std::string>{"late.draw4"});
    delete a;
    root->walkDraw(nullptr, 1, true);
    EXPECT_EQ(take(), std::vector<std::string>{"late.draw1"});

    // The pending lists lose the layer a synchronised draw covered.
    // Filled by hand, so the flag that tells the draw walk to look is set by hand too.
    late->impl().pendingOwnLayers = {1, 4};
    late->notePendingLayers();
    root->impl().pendingSubtreeLayers = {1, 4};
    root->notePendingLayers();
    root->walkDraw(nullptr, 4, true);
    EXPECT_EQ(late->impl().pendingOwnLayers, LayerList{1});
    EXPECT_EQ(root->impl().pendingSubtreeLayers, LayerList{1});
    delete root;
    delete late;
}

// A root that kept its shape since its sync draws from one flat list of its snapshots: the same calls
// in the same order and the same pending lists left behind as the nested walk over those snapshots.
TEST_F(ComponentWalks, TheFlatDrawTreeDrawsWhatTheNestedWalkDraws) {
    GameObject* root = startedRoot();
    Probe* a = probe("a");
    Probe* a1 = probe("a1");
    Probe* a2 = probe("a2");
    Probe* a21 = probe("a21");
    Probe* b = probe("b");
    Probe* b1 = probe("b1");
    root->attachChild(a);
    a->attachChild(a1);
    a->attachChild(a2);
    a2->attachChild(a21);
    root->attachChild(b);
    b->attachChild(b1);
    a->setDrawLayer(3, true);
    a1->setAltDraw(true);
    a2->setRender(false, false);
    a21->setDrawLayer(5, true);
    b->setActive(false);
    // Deeper than the walk keeps inline.
    std::vector<ComponentBase*> chain;
    ComponentBase* parent = a1;
    for (int i = 0; i < 40; ++i) {
        Probe* link = probe("c" + std::to_string(i));
        parent->attachChild(link);
        link->setDrawLayer(i % 2 == 0 ? 7 : 8, true);
        chain.push_back(link);
        parent = link;
    }
    const std::vector<ComponentBase*> pending{root, a, a1, a2, chain[10], chain[39]};
    const auto fillPending = [&](int layer) {
        for (ComponentBase* component : pending) {
            component->impl().pendingOwnLayers = {layer, 9};
            component->impl().pendingSubtreeLayers = {9, layer, layer};
            component->notePendingLayers();
        }
    };
    const auto pendingLists = [&] {
        std::vector<LayerList> lists;
        for (ComponentBase* component : pending) {
            lists.push_back(component->impl().pendingOwnLayers);
            lists.push_back(component->impl().pendingSubtreeLayers);
        }
        return lists;
    };
    // The draw goes the flat way right after the sync; a change of shape after it leaves the snapshots
    // alone and sends the walk the nested way.
    const auto drawBothWays = [&](int layer, bool sync) -> std::vector<std::string> {
        if (sync) {
            syncFrame(root);
            take();
        }
        EXPECT_EQ(root->impl().walkLines->drawSerial, root->impl().treeSerial.load());
        fillPending(layer);
        root->walkDraw(nullptr, layer, true);
        const std::vector<std::string> flat = take();
        const auto flatPending = pendingLists();
        Probe* passing = probe("passing");
        root->attachChild(passing);
        root->detachChild(passing);
        delete passing;
        fillPending(layer);
        root->walkDraw(nullptr, layer, true);
        EXPECT_EQ(flat, take()) << layer;
        EXPECT_EQ(flatPending, pendingLists()) << layer;
        return flat;
    };
    for (int layer : {1, 2, 3, 5, 7, 8, 9}) {
        const std::vector<std::string> flat = drawBothWays(layer, true);
        if (layer == 1) {
            ASSERT_EQ(flat.size(), 43u); // a, a1 (alternative), the chain and a21
            EXPECT_EQ(flat[1], "a1.alt1");
        }
    }

    // A component switched on after the sync is drawn only once a sync walked it, and then from the
    // snapshot that walk took of its changed children, whichever way its root goes.
    b->detachChild(b1);
    b->attachChild(probe("b2"));
    syncFrame(root);
    take();
    b->setActive(true);
    EXPECT_EQ(drawBothWays(1, false).back(), "a21.draw1");
    const std::vector<std::string> next = drawBothWays(1, true);
    ASSERT_GE(next.size(), 2u);
    EXPECT_EQ(next[next.size() - 2], "b.draw1");
    EXPECT_EQ(next.back(), "b2.draw1");
    delete root;
    delete b->getChildren().front();
    delete b1;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        delete *it;
    }
    EngineTest::destroy(a21, a2, a1, a, b);
}

TEST_F(ComponentWalks, DrawLayersInsideAndOutsideTheMaskRangeDrawBothWays) {
    GameObject* root = startedRoot();
    Probe* a = probe("a");
    Probe* a1 = probe("a1");
    root->attachChild(a);
    a->attachChild(a1);
    for (int layer : {-5, 0, 62, 63, 100}) {
        a1->setDrawLayer(layer, true);
    }
    a1->setDrawLayer(1, false);
    EXPECT_TRUE(a1->hasPendingLayers());
    syncFrame(root);
    take();

    const auto drawn = [&](int layer, bool synced) {
        root->walkDraw(nullptr, layer, synced);
        return take();
    };
    const std::vector<std::string> none;
    struct Case {
        int layer;
        std::vector<std::string> expected;
    };
    const Case cases[] = {{-5, {"a1.draw-5"}}, {0, {"a1.draw0"}},   {1, {"a.draw1"}},      {7, {}},
                          {62, {"a1.draw62"}}, {63, {"a1.draw63"}}, {100, {"a1.draw100"}}, {-6, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(drawn(c.layer, true), c.expected) << "synchronised, layer " << c.layer;
        EXPECT_EQ(drawn(c.layer, false), c.expected) << "live, layer " << c.layer;
    }
    // The synchronised draws covered every layer it was given.
    EXPECT_FALSE(a1->hasPendingLayers());

    // Changed after the sync: the synchronised draw keeps the old layers until the next one.
    a1->setDrawLayer(100, false);
    a1->setDrawLayer(0, false);
    a1->setDrawLayer(1, true);
    EXPECT_EQ(drawn(100, true), std::vector<std::string>{"a1.draw100"});
    EXPECT_EQ(drawn(100, false), none);
    syncFrame(root);
    take();
    EXPECT_EQ(drawn(100, true), none);
    EXPECT_EQ(drawn(0, true), none);
    EXPECT_EQ(drawn(1, true), (std::vector<std::string>{"a.draw1", "a1.draw1"}));
    EXPECT_EQ(drawn(63, true), std::vector<std::string>{"a1.draw63"});
    delete root;
    EngineTest::destroy(a1, a);
}

TEST_F(ComponentWalks, SnapshotsFollowTreeAndLayerChangesBetweenSyncs) {
    GameObject* root = startedRoot();
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* a1 = probe("a1");
    Probe* b1 = probe("b1");
    Probe* b2 = probe("b2");
    root->attachChild(a);
    root->attachChild(b);
    a->attachChild(a1);
    b->attachChild(b1);
    b1->attachChild(b2);
    a1->setDrawLayer(5, true);
    syncFrame(root);
    take();
    root->walkDraw(nullptr, 5, true);
    EXPECT_EQ(take(), std::vector<std::string>{"a1.draw5"});

    // Moved to another parent: drawn there once synchronised.
    b->attachChild(a1);
    syncFrame(root);
    take();
    root->walkDraw(nullptr, 1, true);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.draw1", "b.draw1", "b1.draw1", "b2.draw1", "a1.draw1"}));

    // A layer given deep down, with no change of shape, reaches the parents' snapshots.
    b2->setDrawLayer(6, true);
    syncFrame(root);
    take();
    root->walkDraw(nullptr, 6, true);
    EXPECT_EQ(take(), std::vector<std::string>{"b2.draw6"});

    // Detached with its subtree: gone from the old parent's snapshot at the next sync.
    b->detachChild(b1);
    syncFrame(root);
    take();
    root->walkDraw(nullptr, 1, true);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.draw1", "b.draw1", "a1.draw1"}));
    b->attachChild(b1);
    syncFrame(root);
    take();

    // Deleted after the sync that saw it: not drawn, its siblings still are.
    delete a1;
    root->walkDraw(nullptr, 5, true);
    EXPECT_TRUE(take().empty());
    root->walkDraw(nullptr, 1, true);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.draw1", "b.draw1", "b1.draw1", "b2.draw1"}));
    delete root;
    EngineTest::destroy(b2, b1, b, a);
}

TEST_F(ComponentWalks, WalkLinesFollowTheTreeThroughEveryChange) {
    GameObject* root = startedRoot();
    Probe* a = probe("a");
    Probe* a1 = probe("a1");
    Probe* b = probe("b");
    const auto objects = [](ComponentBase* component, bool draw) {
        std::vector<const void*> out;
        if (component->impl().walkLines != nullptr) {
            const auto& lists = *component->impl().walkLines;
            if (draw) {
                for (const auto& lines : lists.draw) {
                    out.push_back(lines.object);
                }
            } else {
                for (const auto& lines : liveLines(component)) {
                    out.push_back(lines.object);
                }
            }
        }
        return out;
    };
    // The root's draw goes through its copy of the draw tree's place, which has to follow every
    // rewrite of the tree: the probes it lists draw, in walk order.
    const auto expectLines = [&](ComponentBase* top, std::vector<const void*> expected) {
        EXPECT_EQ(objects(top, false), expected);
        EXPECT_EQ(objects(top, true), expected);
        take();
        top->walkDraw(nullptr, 1, true);
        std::vector<std::string> drawn;
        for (const void* object : expected) {
            if (const auto* p = dynamic_cast<const Probe*>(static_cast<const ComponentBase*>(object))) {
                drawn.push_back(p->name() + ".draw1");
            }
        }
        EXPECT_EQ(take(), drawn);
    };

    root->attachChild(a);
    a->attachChild(a1);
    root->walkSync();
    expectLines(root, {root, root->getChildren().front(), a, a1});

    // A second child and its snapshot arrays.
    a->attachChild(b);
    root->walkSync();
    expectLines(root, {root, root->getChildren().front(), a, a1, b});
    EXPECT_EQ(root->impl().walkLines->draw[2].snapshot, a->impl().childSnapshot.data());

    // Detached: it becomes a root with lines of its own, and loses them when attached again.
    a->detachChild(a1);
    root->walkSync();
    a1->walkSync();
    expectLines(root, {root, root->getChildren().front(), a, b});
    expectLines(a1, {a1});
    b->attachChild(a1);
    root->walkSync();
    expectLines(root, {root, root->getChildren().front(), a, b, a1});
    EXPECT_EQ(a1->impl().walkLines, nullptr);

    // Deleted, and deleted with its parent.
    delete a1;
    root->walkSync();
    expectLines(root, {root, root->getChildren().front(), a, b});
    delete a;
    root->walkSync();
    expectLines(root, {root, root->getChildren().front()});
    delete root;
    delete b;
}

// A children list that grows moves in memory: the walks still reach every child after it moved.
TEST_F(ComponentWalks, ChildrenListsThatGrowAndMoveAreStillWalkedWhole) {
    GameObject* root = startedRoot();
    auto* a = createComponent<ComponentBase>(false);
    root->attachChild(a);
    std::vector<Probe*> probes;
    for (const std::size_t count : {1u, 7u, 20u, 300u}) {
        SCOPED_TRACE(count);
        while (probes.size() < count) {
            probes.push_back(probe("p"));
            a->attachChild(probes.back());
        }
        a->setLocalPosition({static_cast<float>(count), 0.0f, 0.0f, 1.0f});
        take();
        root->walkSync();
        EXPECT_EQ(take(), std::vector<std::string>(count, "p.sync"));
        for (const Probe* p : {probes.front(), probes.back()}) {
            EXPECT_EQ(p->impl().syncVariable.worldPosition.x, static_cast<float>(count));
        }
        root->walkDraw(nullptr, 1, true);
        EXPECT_EQ(take(), std::vector<std::string>(count, "p.draw1"));
    }
    for (Probe* p : probes) {
        delete p;
    }
    delete a;
    delete root;
}

// The move worker's look-ahead runs on roots it has not walked yet, unlocked: it may only fetch the
// addresses the walk lines list (under the sanitizers, reading a component deleted since the lines
// were taken fails), and it changes nothing the move walk then does.
TEST_F(ComponentWalks, MoveLookAheadFetchesOnlyAddressesAndLeavesTheMoveAsItWas) {
    ComponentBase* a = nullptr;
    ComponentBase* b = nullptr;
    GameObject* root = rootWithTwoChildren(a, b);
    ASSERT_EQ(liveLines(root).size(), 4u);
    delete b; // the lines still list it until the next sync walk
    root->setLocalPosition({1.0f, 2.0f, 3.0f, 1.0f});
    root->addMove({0.5f, -1.0f, 0.0f, 1.0f}, false);
    const Vector4 worldBefore = [&] {
        Vector4 v;
        a->getWorldPosition(v);
        return v;
    }();
    for (int distance = 6; distance >= 0; --distance) {
        root->prefetchMoveLines(distance);
        a->prefetchMoveLines(distance); // not a root: nothing to look ahead at
    }
    root->walkMove();
    EXPECT_EQ(root->getLocalPosition().x, 1.5f);
    EXPECT_EQ(root->getLocalPosition().y, 1.0f);
    EXPECT_FALSE(root->isMovePending());
    Vector4 world;
    a->getWorldPosition(world);
    EXPECT_EQ(world.x, worldBefore.x + 0.5f);
    EXPECT_EQ(world.y, worldBefore.y - 1.0f);
    delete root;
    delete a;
}

TEST_F(ComponentWalks, EveryWriteReachesTheShadowAtTheNextSync) {
    GameObject* root = startedRoot();
    Probe* a = probe("a");
    root->attachChild(a);
    syncFrame(root);
    const auto& live = a->impl().syncVariable;
    const auto expectShadowed = [&](const char* what) {
        syncFrame(root);
        const auto* shadow = live.shadow();
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(std::memcmp(&shadow->worldPosition, &live.worldPosition, sizeof(Vector4)), 0) << what;
        EXPECT_EQ(std::memcmp(&shadow->worldRotation, &live.worldRotation, sizeof(Vector4)), 0) << what;
        EXPECT_EQ(std::memcmp(&shadow->worldScale, &live.worldScale, sizeof(Vector4)), 0) << what;
        EXPECT_EQ(std::memcmp(&shadow->worldMatrix, &live.worldMatrix, sizeof(Xellib::Matrix44)), 0) << what;
        EXPECT_EQ(shadow->ownLayers, live.ownLayers) << what;
        EXPECT_EQ(a->drawLayerMask(), XelEngine::Component::layerMaskOf(live.ownLayers)) << what;
    };
    a->setLocalPosition({1, 2, 3, 1});
    expectShadowed("local position");
    a->setLocalRotation({0.1f, 0.2f, 0.3f, 0});
    expectShadowed("local rotation");
    a->setLocalScale({2, 2, 2, 1});
    expectShadowed("local scale");
    root->setLocalPosition({10, 0, 0, 1}); // the parent moves it
    expectShadowed("parent position");
    a->setDrawLayer(70, true);
    expectShadowed("layer added");
    a->setDrawLayer(80, true); // the same mask: only the list tells
    expectShadowed("second layer beyond the mask");
    a->setDrawLayer(1, false);
    expectShadowed("layer removed");
    Xellib::Matrix44 matrix = Xellib::Matrix44::identity();
    matrix.m[0][3] = 4.0f;
    a->setWorldMatrix(matrix);
    expectShadowed("world matrix");
    expectShadowed("nothing changed");
    // The matrix refreshed and copied before the sync walk: only the cached values are left to write.
    a->setLocalPosition({3, 3, 3, 1});
    Xellib::Matrix44 refreshed;
    a->getWorldMatrix(refreshed);
    XelEngine::SyncVariableManager::getInstance()->sync();
    expectShadowed("values cached after their matrix was copied");
    // Moved while its record was not copied: the first sync after it is on again refreshes and copies.
    a->setRender(false, false);
    a->setLocalPosition({5, 6, 7, 1});
    syncFrame(root);
    a->setRender(true, false);
    expectShadowed("moved while not rendered");
    EXPECT_EQ(live.shadow()->worldPosition.x, 15.0f);
    delete root;
    delete a;
}

TEST_F(ComponentWalks, DrawSideGettersReadTheSynchronisedCopy) {
    GameObject* root = startedRoot();
    Probe* a = probe("a");
    root->attachChild(a);
    a->setLocalPosition({1, 0, 0, 1});
    // The manager's sync phase makes the snapshot the draw side walks.
    manager->flushRequests(true);
    manager->sync();
    XelEngine::SyncVariableManager::getInstance()->sync();

    // The Update thread moves it between the sync and the draw.
    std::thread update([&] {
        ThreadKindFramework::t_kind = 1;
        a->setLocalPosition({5, 0, 0, 1});
        Vector4 live;
        a->getWorldPosition(live);
        EXPECT_EQ(live.x, 5.0f);
    });
    update.join();

    ThreadKindFramework::t_kind = 2;
    manager->draw(1);
    EXPECT_EQ(a->drawnPosition.x, 1.0f);
    // Outside the manager's draw the main thread sees the live value.
    Vector4 live;
    a->getWorldPosition(live);
    EXPECT_EQ(live.x, 5.0f);
    ThreadKindFramework::t_kind = 0;
    a->getWorldPosition(live);
    EXPECT_EQ(live.x, 5.0f);
    delete root;
    delete a;
}

TEST_F(ComponentWalks, DebugAxesAreTwoBatchesWithoutCulling) {
    std::vector<ComponentBase::DebugAxisVertex> lines, triangles;
    ComponentBase::debugAxisVertices(2.0f, lines, triangles);
    ASSERT_EQ(lines.size(), 6u);
    ASSERT_EQ(triangles.size(), 18u);
    EXPECT_EQ(lines[1].position.z, 2.0f);  // red along +Z
    EXPECT_EQ(lines[3].position.y, 2.0f);  // green along +Y
    EXPECT_EQ(lines[5].position.x, -2.0f); // blue along -X
    EXPECT_EQ(lines[5].colour.z, 1.0f);
    EXPECT_EQ(triangles[0].position.z, 2.0f); // tip
    EXPECT_FLOAT_EQ(triangles[1].position.z, 1.8f);
    EXPECT_FLOAT_EQ(triangles[1].position.y, 0.1f);

    // Drawn through the 3D batcher with the camera's view-projection and the component's world matrix.
    TestSupport::GraphicsDevice gpu;
    TestSupport::registerBatcherShaders();
    Xellib::RenderState::getInstance()->initialize();
    Xellib::Camera camera;
    camera.setPosition({3.0f, 2.0f, 12.0f, 1.0f});
    camera.update(1.0f);
    GameObject* root = startedRoot();
    root->setLocalPosition({4.0f, 5.0f, 6.0f, 1.0f});
    root->setDebugAxis(true, 2.0f);
    Xellib::RenderState::getInstance()->pending().cullMode = 2;
    root->walkDraw(&camera, 1, false);
    EXPECT_EQ(Xellib::RenderState::getInstance()->applied().cullMode, 0) << "applied before drawing";

    const std::vector<TestSupport::BatchDraw> draws = TestSupport::batchDraws(gpu.context());
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 6u);
    EXPECT_EQ(draws[0].topology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    EXPECT_EQ(draws[1].count, 18u);
    EXPECT_EQ(draws[1].topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    for (const TestSupport::BatchDraw& draw : draws) {
        EXPECT_EQ(draw.stride, 28u) << "position and colour";
        EXPECT_EQ(draw.shaderKey, Xellib::shaderKey(Xellib::shaderCode("3D00"), 0x101));
        ASSERT_NE(draw.constants0, nullptr);
        ASSERT_EQ(draw.constants0->size(), 144u);
        const Xellib::Matrix44 viewProjection = camera.getViewProjection();
        Xellib::Matrix44 world;
        root->getWorldMatrix(world);
        EXPECT_EQ(std::memcmp(draw.constants0->data(), viewProjection.m, 64), 0);
        EXPECT_EQ(std::memcmp(draw.constants0->data() + 64, world.m, 64), 0);
        EXPECT_EQ(world.m[0][3], 4.0f);
    }
    // The buffer holds the last batch: the triangles, packed as seven floats each.
    std::vector<float> packed(18 * 7);
    ASSERT_EQ(draws[1].vertices.size(), packed.size() * sizeof(float));
    std::memcpy(packed.data(), draws[1].vertices.data(), draws[1].vertices.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const ComponentBase::DebugAxisVertex& v = triangles[i];
        const float expected[7] = {v.position.x, v.position.y, v.position.z, v.colour.x,
                                   v.colour.y,   v.colour.z,   v.colour.w};
        EXPECT_EQ(std::memcmp(&packed[i * 7], expected, sizeof expected), 0) << i;
    }
    delete root;
}

// Update and draw run side by side, then the sync phase runs alone, a few hundred times; ASan, TSan
// and the draw's reads of shadows and snapshots only must keep this clean. The tree changes in the
// update walk, moves through the move worker and is synchronised by the sync worker and the sync phase;
// after the engine's update the Update thread goes on changing transforms, as the tasks updated after
// the engine's do, while the sync worker may already walk the tree.
TEST_F(ComponentWalks, UpdateSyncAndDrawOnThreeThreads) {
    XelEngine::SyncVariableManager::getInstance()->setWorkerCount(4);
    GameObject* root = startedRoot();
    std::vector<Probe*> kept;
    for (int i = 0; i < 120; ++i) {
        Probe* p = probe("p");
        (i % 3 == 0 ? root : static_cast<ComponentBase*>(kept[static_cast<std::size_t>(i / 3) * 3]))
            ->attachChild(p);
        kept.push_back(p);
    }
    FrameChanges* changes = createComponent<FrameChanges>(false, [&](int frame) {
        kept[static_cast<std::size_t>(frame) % kept.size()]->setLocalPosition(
            {static_cast<float>(frame), 0, 0, 1});
        kept[5]->setDrawLayer(2 + frame % 2, frame % 4 < 2);
        kept[7]->addMove({0, 1, 0, 0}, false);
        Probe* temporary = probe("t");
        kept[1]->attachChild(temporary);
        manager->deleteComponent(temporary);
    });
    root->attachChild(changes);
    constexpr int kFrames = 300;
    std::barrier phase(3);
    std::thread updateThread([&] {
        ThreadKindFramework::t_kind = 1;
        for (int frame = 0; frame < kFrames; ++frame) {
            manager->update(1.0f);
            const float f = static_cast<float>(frame);
            kept[static_cast<std::size_t>(frame * 7) % kept.size()]->setLocalRotation(
                {0.0f, 0.01f * f, 0.0f, 0.0f});
            root->setLocalScale({1.0f, 1.0f + 0.5f * static_cast<float>(frame % 2), 1.0f, 1.0f});
            Vector4 seen;
            kept[11]->getWorldScale(seen);
            EXPECT_EQ(seen.y, 1.0f + 0.5f * static_cast<float>(frame % 2)) << "frame " << frame;
            phase.arrive_and_wait(); // update and draw done
            phase.arrive_and_wait(); // sync done
        }
    });
    std::thread syncThread([&] {
        ThreadKindFramework::t_kind = 3;
        for (int frame = 0; frame < kFrames; ++frame) {
            phase.arrive_and_wait();
            manager->sync();
            root->walkSync();
            XelEngine::SyncVariableManager::getInstance()->sync();
            phase.arrive_and_wait();
        }
    });
    ThreadKindFramework::t_kind = 2;
    for (int frame = 0; frame < kFrames; ++frame) {
        manager->draw(1);
        manager->draw(2);
        phase.arrive_and_wait();
        phase.arrive_and_wait();
    }
    updateThread.join();
    syncThread.join();
    ThreadKindFramework::t_kind = 0;
    take();
    Vector4 moved;
    root->getWorldPosition(moved);
    EXPECT_EQ(moved.y, static_cast<float>(kFrames)) << "each frame's move applied once";
    delete root;
    delete changes;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        delete *it;
    }
}

} // namespace
