/*
 * Exercises the component tree: attaching and detaching, the hooks and their order, ownership,
 * transforms, names, switches, time scales, update walks and draw layers. Components are mostly
 * made with createComponent, whose first argument says whether the component is deleted along with
 * its parent; those made with false outlive it and are deleted by the case itself. Two helper
 * classes make hidden behaviour visible, one by logging its hooks to a global list and one by
 * counting updates and running an action in the middle of a walk. Values that are kept per
 * subtree, such as roots, names and layer counts, are checked again after components have moved.
 */
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Resource/ResourceCoordinator.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using XelEngine::createComponent;
using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::LayerList;
using XelEngine::Component::TransferModes;
using Vector4 = Xellib::Vector4;

// Shared by all recorders, so entries from different components stand in the order in which the
// hooks ran.
std::vector<std::string> g_log;

// Logs every tree hook as "name:hook" or "name:hook(argument)".
class Recorder : public ComponentBase {
public:
    // Kept apart from the component's user name, so logging does not depend on the name tables
    // that other cases test.
    explicit Recorder(std::string name) : _name(std::move(name)) {}
    void onInitialize() override { log("onInitialize"); }
    void onAttach() override { log("onAttach"); }
    void onDetach() override { log("onDetach"); }
    void onAddChild(ComponentBase* c) override { log("onAddChild", c); }
    void onRemoveChild(ComponentBase* c) override { log("onRemoveChild", c); }
    void onAddDescendant(ComponentBase* c) override { log("onAddDescendant", c); }
    void onRemoveDescendant(ComponentBase* c) override { log("onRemoveDescendant", c); }
    void onTreeChanged() override { log("onTreeChanged"); }
    const std::string& name() const { return _name; }

private:
    void log(const char* hook, ComponentBase* argument = nullptr) {
        std::string line = _name + ":" + hook;
        // A null argument, or one that is not a Recorder, is logged without parentheses.
        if (auto* r = dynamic_cast<Recorder*>(argument)) {
            line += "(" + r->name() + ")";
        }
        g_log.push_back(line);
    }
    std::string _name;
};

// Counts its updates and may run an action from its update.
class Updater : public ComponentBase {
public:
    void update(float step) override {
        // Counted before the action runs, so an action that detaches or moves this component
        // cannot lose the count.
        ++updates;
        lastStep = step;
        if (action) {
            action(this);
        }
    }
    int updates = 0;
    float lastStep = 0.0f;
    std::function<void(Updater*)> action;
};

class ComponentTree : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The log is global and would otherwise still hold the entries of the case before.
        g_log.clear();
    }
};

void expectNear(const Vector4& v, float x, float y, float z) {
    // Leaves w out, so positions, rotations and scales can share the check.
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(ComponentTree, AttachAndDetachRunTheHooksInOrder) {
    auto* root = createComponent<Recorder>(false, "R");
    auto* parent = createComponent<Recorder>(false, "P");
    root->attachChild(parent);
    // Made with plain new, so it is not initialised yet and onInitialize has to appear at the
    // first attach.
    auto* child = new Recorder("C");
    g_log.clear();

    root->attachChild(parent); // already there: detached with local values kept and appended again
    EXPECT_EQ(root->getChildren(), std::vector<ComponentBase*>{parent});
    g_log.clear();

    parent->attachChild(child);
    // The child hears first, then its parent, then the ancestors from the nearest up to the root.
    // The tree change runs the other way, from the root down to the new child.
    EXPECT_EQ(g_log, (std::vector<std::string>{"C:onInitialize", "C:onAttach", "P:onAddChild(C)",
                                               "P:onAddDescendant(C)", "R:onAddDescendant(C)",
                                               "R:onTreeChanged", "P:onTreeChanged", "C:onTreeChanged"}));
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(child->getRoot(), root);
    EXPECT_TRUE(root->isHaveComponent(child));

    g_log.clear();
    EXPECT_TRUE(parent->detachChild(child));
    // Mirrors the attach order, except that the child gets no onTreeChanged, because it no longer
    // belongs to that tree.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"C:onDetach", "P:onRemoveChild(C)", "P:onRemoveDescendant(C)",
                                        "R:onRemoveDescendant(C)", "R:onTreeChanged", "P:onTreeChanged"}));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getRoot(), child);
    // Detaching something that is not a child is refused with false and not treated as an error.
    EXPECT_FALSE(parent->detachChild(child));
    delete child;
    delete root; // parent survives as a root of its own (not delete-with-parent)
    EXPECT_EQ(parent->getRoot(), parent);
    delete parent;
}

TEST_F(ComponentTree, ChildrenKeepAttachOrderAndRootLinksFollowMoves) {
    auto* a = createComponent<ComponentBase>(false);
    auto* b = createComponent<ComponentBase>(false);
    auto* c = createComponent<ComponentBase>(false);
    auto* d = createComponent<ComponentBase>(false);
    a->attachChild(b);
    a->attachChild(c);
    c->attachChild(d);
    EXPECT_EQ(a->getChildren(), (std::vector<ComponentBase*>{b, c}));
    EXPECT_EQ(d->getRoot(), a);
    b->attachChild(c); // moves c (and d) under b
    EXPECT_EQ(a->getChildren(), (std::vector<ComponentBase*>{b}));
    EXPECT_EQ(b->getChildren(), (std::vector<ComponentBase*>{c}));
    // d was not moved itself, but it travels below c and must still know the root of the whole
    // tree.
    EXPECT_EQ(d->getRoot(), a);
    a->detachChild(b);
    // The new root has to reach the whole detached subtree, down to the grandchild d.
    EXPECT_EQ(d->getRoot(), b);
    EXPECT_EQ(c->getRoot(), b);
    delete b;
    delete a;
    delete c;
    delete d;
}

TEST_F(ComponentTree, AttachUnderItselfOrItsDescendantIsReportedAndRefused) {
    auto* a = createComponent<ComponentBase>(false);
    auto* b = createComponent<ComponentBase>(false);
    auto* c = createComponent<ComponentBase>(false);
    auto* d = createComponent<ComponentBase>(false);
    a->attachChild(b);
    b->attachChild(c);
    c->attachChild(d);

    a->attachChild(a);
    // Accepting this would close a ring from a through b, c and d back to a, with no root left to
    // find.
    d->attachChild(a); // a under its great-grandchild
    // One entry per refused call: the first attach fails the check against itself, the second the
    // check against descendants. Nothing in the tree has changed in either case.
    EXPECT_EQ(EngineTest::reports(),
              (std::vector<std::string>{"*this != Add@210", "!Add.isHaveComponent( this )@211"}));
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_TRUE(d->getChildren().empty());
    EXPECT_EQ(d->getRoot(), a);
    EngineTest::destroy(d, c, b, a);
}

TEST_F(ComponentTree, OwnerIsTheNearestGameObjectAbove) {
    auto* object = createComponent<GameObject>(false);
    auto* a = createComponent<ComponentBase>(false);
    auto* b = createComponent<ComponentBase>(false);
    auto* inner = createComponent<GameObject>(false);
    auto* k = createComponent<ComponentBase>(false);
    a->attachChild(b);
    // The inner object gets its child before it joins the larger tree, so attaching it later must
    // not change the owner of k.
    inner->attachChild(k);
    b->attachChild(inner);
    object->attachChild(a);
    EXPECT_EQ(a->getOwnerObject(), object);
    EXPECT_EQ(b->getOwnerObject(), object);
    // A game object is not its own owner; it looks upwards like any other component.
    EXPECT_EQ(inner->getOwnerObject(), object);
    EXPECT_EQ(k->getOwnerObject(), inner);

    object->detachChild(a);
    EXPECT_EQ(a->getOwnerObject(), nullptr);
    EXPECT_EQ(inner->getOwnerObject(), nullptr);
    // The search for an owner ends at the nearest game object, so losing the outer one does not
    // matter to k.
    EXPECT_EQ(k->getOwnerObject(), inner);
    EngineTest::destroy(k, inner, b, a, object);
}

// The modes used for an attach and the local values expected after it. For mode 1 the local values
// are not compared, since the world values are what must stay.
struct ModeCase {
    TransferModes modes;
    Vector4 localPosition;
    Vector4 localScale;
};

TEST_F(ComponentTree, TransferModesKeepLocalKeepWorldOrReset) {
    const float halfPi = 1.5707964f;
    // Mode 0 keeps the local values, 1 keeps the world values, and 2 resets the position to zero
    // and the scale to one.
    const ModeCase cases[] = {
        {{0, 0, 0}, {1, 2, 3, 1}, {3, 3, 3, 1}},
        {{1, 1, 1}, {1, 2, 3, 1}, {3, 3, 3, 1}}, // checked through world values below
        {{2, 2, 2}, {0, 0, 0, 1}, {1, 1, 1, 1}},
    };
    for (const ModeCase& c : cases) {
        auto* parent = createComponent<ComponentBase>(false);
        // The parent is offset, turned and scaled, so local and world values differ in each part
        // and one cannot pass for the other.
        parent->setLocalPosition({10, 0, 0, 1});
        parent->setLocalRotation({0, halfPi, 0, 0});
        parent->setLocalScale({2, 2, 2, 1});
        auto* child = createComponent<ComponentBase>(false);
        child->setLocalPosition({1, 2, 3, 1});
        child->setLocalRotation({0.3f, 0, 0, 0});
        child->setLocalScale({3, 3, 3, 1});

        parent->attachChild(child, c.modes);
        Vector4 world;
        if (c.modes.position == 1) {
            // Before the attach the child had no parent, so its world values were its local ones:
            // position (1, 2, 3), rotation 0.3 about x and scale 3.
            child->getWorldPosition(world);
            expectNear(world, 1, 2, 3);
            child->getWorldRotation(world);
            expectNear(world, 0.3f, 0, 0);
            child->getWorldScale(world);
            expectNear(world, 3, 3, 3);
        } else {
            expectNear(child->getLocalPosition(), c.localPosition.x, c.localPosition.y, c.localPosition.z);
            expectNear(child->getLocalScale(), c.localScale.x, c.localScale.y, c.localScale.z);
        }
        if (c.modes.position == 0) {
            // The parent's offset is added after its scale, so it is not doubled itself: (6, 4,
            // -2) plus (10, 0, 0) gives (16, 4, -2).
            child->getWorldPosition(world);
            expectNear(world, 10 + 2 * 3, 2 * 2, -2 * 1); // Ry(90) maps (1,2,3) to (3,2,-1), doubled
        }

        // Detaching with world values kept leaves the world position where it was.
        child->getWorldPosition(world);
        parent->detachChild(child, {1, 1, 1});
        Vector4 after;
        child->getWorldPosition(after);
        expectNear(after, world.x, world.y, world.z);
        delete child;
        delete parent;
    }
}

TEST_F(ComponentTree, DestroyingAParentDeletesOnlyDeleteWithParentChildren) {
    auto* parent = createComponent<GameObject>(false);
    auto* doomed = createComponent<ComponentBase>(true);
    auto* doomedChild = createComponent<ComponentBase>(true);
    auto* orphanOfDoomed = createComponent<ComponentBase>(false);
    auto* survivor = createComponent<ComponentBase>(false);
    parent->attachChild(doomed);
    doomed->attachChild(doomedChild);
    // Sits below a component that is deleted with its parent but is not marked so itself, so it
    // has to come out of the deletion alive.
    doomed->attachChild(orphanOfDoomed);
    parent->attachChild(survivor);
    survivor->setLocalPosition({5, 6, 7, 1});
    // The raw pointers cannot be used once their components are deleted; weak references can still
    // be asked and then give null.
    const XelEngine::WeakComponentRef doomedRef = XelEngine::makeWeakComponent(doomed);
    const XelEngine::WeakComponentRef doomedChildRef = XelEngine::makeWeakComponent(doomedChild);

    manager->deleteComponent(parent);
    // The checks below need the deletion to be complete, which it is only after the queue has been
    // worked off.
    manager->deleteQueued();

    EXPECT_EQ(XelEngine::getWeakComponent(doomedRef), nullptr);
    EXPECT_EQ(XelEngine::getWeakComponent(doomedChildRef), nullptr);
    for (ComponentBase* orphan : {orphanOfDoomed, survivor}) {
        EXPECT_EQ(orphan->getParent(), nullptr);
        EXPECT_EQ(orphan->getRoot(), orphan);
        EXPECT_EQ(orphan->getOwnerObject(), nullptr);
        // Survivors stay known to the manager as roots of their own, so they can still be found
        // and must still be deleted.
        EXPECT_TRUE(manager->isRegistered(orphan));
    }
    expectNear(survivor->getLocalPosition(), 5, 6, 7);
    delete survivor;
    delete orphanOfDoomed;
}

TEST_F(ComponentTree, ClassHashesAndTheClassChain) {
    // Expected hashes are written out as numbers, so a change in the hash function shows up here
    // even if both sides of other comparisons change alike.
    EXPECT_EQ(Xellib::hashName("ComponentBase"), 0x90FF091Du);
    EXPECT_EQ(Xellib::hashName("GameObject"), 0xACFFC0A6u);
    EXPECT_EQ(Xellib::hashName("CollisionBase"), 0xDEEBDC39u);

    auto* bare = new ComponentBase();
    EXPECT_TRUE(bare->impl().classNames.empty()); // nothing until initializeOnce
    auto* object = createComponent<GameObject>(false);
    auto* collision = createComponent<XelEngine::CollisionBase>(false);
    auto* plain = createComponent<ComponentBase>(false);
    // The names run from the component's own class down to the base, and the class hash is that of
    // the first.
    EXPECT_EQ(object->impl().classNames, (std::vector<std::string>{"GameObject", "ComponentBase"}));
    EXPECT_EQ(object->getClassHash(), 0xACFFC0A6u);
    EXPECT_EQ(collision->impl().classNames, (std::vector<std::string>{"CollisionBase", "ComponentBase"}));
    EXPECT_TRUE(collision->hasClassHash(0xDEEBDC39u));
    // Each class of the chain matches, which is why a search for a base class also finds the
    // components derived from it.
    EXPECT_TRUE(collision->hasClassHash(0x90FF091Du));
    EXPECT_FALSE(collision->hasClassHash(0xACFFC0A6u));
    object->attachChild(plain);
    plain->attachChild(collision);
    object->attachChild(bare); // attaching initialises it

    EXPECT_EQ(object->getComponentsByClass("CollisionBase"), std::vector<ComponentBase*>{collision});
    // A game object brings this component with it as a child, so it comes before anything the case
    // attaches.
    ComponentBase* gate = object->getResourceCoordinator();
    // The result starts with the object itself and goes depth first in attach order: collision,
    // below plain, comes before bare, which was attached last.
    EXPECT_EQ(object->getComponentsByClass("ComponentBase"),
              (std::vector<ComponentBase*>{object, gate, plain, collision, bare}));
    EXPECT_TRUE(object->getComponentsByClass("Camera").empty());
    EXPECT_EQ(object->collectComponents<XelEngine::CollisionBase>("CollisionBase").size(), 1u);
    delete object;
    // The coordinator is not in this list because it goes together with the object.
    EngineTest::destroy(plain, collision, bare);
}

TEST_F(ComponentTree, UserNamesFollowTheTreeAndRenames) {
    auto* root = createComponent<ComponentBase>(false);
    auto* a = createComponent<ComponentBase>(false);
    auto* b = createComponent<ComponentBase>(false);
    auto* c = createComponent<ComponentBase>(false);
    // Named before it joins the tree, so the attach has to bring the name along; b and c get their
    // names when they are already inside.
    a->setUserName("hand");
    root->attachChild(a);
    a->attachChild(b);
    root->attachChild(c);
    b->setUserName("hand");
    c->setUserName("eye");
    EXPECT_EQ(root->getComponentsByName("hand"), (std::vector<ComponentBase*>{a, b}));
    // Asking an inner component includes that component itself along with its subtree.
    EXPECT_EQ(a->getComponentsByName("hand"), (std::vector<ComponentBase*>{a, b}));

    a->setUserName("arm");
    EXPECT_EQ(root->getComponentsByName("hand"), std::vector<ComponentBase*>{b});
    EXPECT_EQ(root->getComponentsByName("arm"), std::vector<ComponentBase*>{a});
    b->setUserName("");
    EXPECT_TRUE(root->getComponentsByName("hand").empty());
    // "arm" and "eye" remain. An empty name is not kept as a record of its own.
    EXPECT_EQ(root->impl().nameTable.size(), 2u); // the emptied record is gone
    EXPECT_EQ(b->getUserNameHash(), 0u);

    root->detachChild(a);
    // The detached subtree takes its names with it, while the other names stay with the root.
    EXPECT_TRUE(root->getComponentsByName("arm").empty());
    EXPECT_EQ(root->getComponentsByName("eye"), std::vector<ComponentBase*>{c});
    EngineTest::destroy(b, a, c, root);
}

TEST_F(ComponentTree, UniqueNamesAreHeldByOneComponent) {
    auto* first = createComponent<ComponentBase>(false);
    auto* second = createComponent<ComponentBase>(false);
    // The second argument only decides whether a conflict is reported; the name changes hands
    // either way.
    EXPECT_TRUE(first->setUniqueName("boss", true));
    EXPECT_EQ(manager->findUniqueName("boss"), first);
    EXPECT_TRUE(second->setUniqueName("boss", false)); // silent take-over
    EXPECT_EQ(manager->findUniqueName("boss"), second);
    // The former holder loses the name altogether, so no two components can claim it.
    EXPECT_EQ(first->getUniqueNameHash(), 0u);
    EXPECT_TRUE(EngineTest::reports().empty());
    first->setUniqueName("boss", true);
    EXPECT_EQ(EngineTest::reports(), std::vector<std::string>{"!ConflictAssert@479"});
    EXPECT_EQ(manager->findUniqueName("boss"), first);
    // Components without a unique name are not found under the empty one.
    EXPECT_EQ(manager->findUniqueName(""), nullptr);
    delete first;
    delete second;
}

TEST_F(ComponentTree, ActiveRenderAndPauseReachTheSubtreeAsAsked) {
    auto* parent = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    auto* grandchild = createComponent<ComponentBase>(false);
    parent->attachChild(child);
    child->attachChild(grandchild);
    // Switched off by itself first, to show that the parent's later call overrides a descendant's
    // own state.
    grandchild->setActive(false);
    parent->setActive(false);
    EXPECT_FALSE(child->isActive());
    // Sync goes off together with activity, also in a child that was switched off through its
    // parent.
    EXPECT_FALSE(child->impl().syncVariable.isSyncOn());
    parent->setActive(true);
    EXPECT_TRUE(grandchild->isActive()); // also the one that was inactive before

    // With false as the second argument the switch stays with this component and the child keeps
    // rendering.
    parent->setRender(false, false);
    EXPECT_TRUE(child->isRendered());
    EXPECT_FALSE(parent->impl().syncVariable.isSyncOn());
    // A switch already as asked still reaches a descendant that differs, and that one's sync.
    parent->setRender(true, false);
    grandchild->setRender(false, false);
    EXPECT_FALSE(grandchild->impl().syncVariable.isSyncOn());
    parent->setRender(true, true);
    EXPECT_TRUE(grandchild->isRendered());
    EXPECT_TRUE(grandchild->impl().syncVariable.isSyncOn());
    parent->setPause(true, true);
    EXPECT_TRUE(grandchild->isPaused());

    auto* late = createComponent<ComponentBase>(false);
    parent->setActive(false);
    // late was active on its own until now; joining an inactive parent has to pass that state on
    // to it.
    parent->attachChild(late); // under an inactive parent
    EXPECT_FALSE(late->isActive());
    EngineTest::destroy(late, grandchild, child, parent);
}

TEST_F(ComponentTree, TimeScaleScalesTheUpdateStep) {
    auto* root = createComponent<Updater>(false);
    auto* child = createComponent<Updater>(false);
    auto* grandchild = createComponent<Updater>(false);
    root->attachChild(child);
    child->attachChild(grandchild);
    // Set before the first walk. None of the components has a scale of its own yet, so a step of 1
    // becomes 2 for all of them.
    XelEngine::WorldManager::getInstance()->params()->defaultTimeScale = 2.0f;
    root->walkUpdate(1.0f);
    EXPECT_FLOAT_EQ(grandchild->lastStep, 2.0f); // 239.0: the world's component time scale

    // A component's own scale replaces the world's and is not multiplied with it: the step becomes
    // 0.5, not 1. The grandchild takes it over from its parent, while the root stays at 2.
    child->setTimeScale(0.5f);
    root->walkUpdate(1.0f);
    EXPECT_FLOAT_EQ(root->lastStep, 2.0f);
    EXPECT_FLOAT_EQ(child->lastStep, 0.5f);
    EXPECT_FLOAT_EQ(grandchild->lastStep, 0.5f);
    // Elapsed time adds up the scaled steps: 2 from the first walk and 0.5 from the second.
    EXPECT_FLOAT_EQ(grandchild->getElapsedTime(), 2.5f);

    child->setPause(true, false); // paused: not updated, children still are
    root->walkUpdate(1.0f);
    // The third walk leaves the paused child at 2 updates while its own child goes on to 3.
    EXPECT_EQ(child->updates, 2);
    EXPECT_EQ(grandchild->updates, 3);
    EngineTest::destroy(grandchild, child, root);
}

TEST_F(ComponentTree, ChildrenChangedDuringAWalkAreVisitedOnce) {
    auto* parent = createComponent<Updater>(false);
    auto* a = createComponent<Updater>(false);
    auto* b = createComponent<Updater>(false);
    auto* c = createComponent<Updater>(false);
    for (Updater* child : {a, b, c}) {
        parent->attachChild(child);
    }
    // a leaves and comes back at the end; b still runs next and a is not run again.
    a->action = [parent](Updater* self) {
        // The list goes from a, b, c to b, c, a while the walk stands on the first place. Going on
        // by index alone would skip b, run c and then run a a second time.
        parent->detachChild(self);
        parent->attachChild(self);
    };
    parent->walkUpdate(1.0f);
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(b->updates, 1);
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(parent->getChildren(), (std::vector<ComponentBase*>{b, c, a}));

    // b detaches itself: c is not skipped.
    a->action = nullptr;
    // The list is now b, c, a. After b has left, the second place holds a, so a walk that simply
    // counted on would miss c.
    b->action = [parent](Updater* self) { parent->detachChild(self); };
    parent->walkUpdate(1.0f);
    EXPECT_EQ(c->updates, 2);
    EXPECT_EQ(a->updates, 2);
    // b no longer has a parent, so it is deleted by itself.
    delete b;
    delete parent;
    delete a;
    delete c;
}

TEST_F(ComponentTree, DrawLayerCountsTravelWithAttachAndDetach) {
    auto* root = createComponent<ComponentBase>(false);
    auto* parent = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    auto* grandchild = createComponent<ComponentBase>(false);
    root->attachChild(parent);
    child->attachChild(grandchild);
    // Adds layer 2 to the layer 1 that a component has from the start, so the grandchild counts in
    // both.
    grandchild->setDrawLayer(2, true);
    parent->attachChild(child);
    // Layer 1 rises by 2 and layer 2 by 1 at the parent and every ancestor.
    EXPECT_EQ(parent->impl().subtreeLayers, (LayerList{1, 2}));
    // The counts cover what lies below a component and leave out its own layers. Layer 1 is used
    // by child and grandchild, layer 2 by the grandchild alone.
    EXPECT_EQ(parent->impl().subtreeLayerCounts, (LayerList{2, 1}));
    // The root also counts parent, which makes three components on layer 1.
    EXPECT_EQ(root->impl().subtreeLayerCounts, (LayerList{3, 1}));
    EXPECT_EQ(parent->getDrawLayers(), (std::vector<int>{1, 2}));
    parent->detachChild(child);
    EXPECT_EQ(root->impl().subtreeLayers, LayerList{1});
    EXPECT_EQ(root->impl().subtreeLayerCounts, LayerList{1});
    // A layer whose count drops to zero is taken out of the list and does not stay behind as a
    // zero.
    EXPECT_TRUE(parent->impl().subtreeLayers.empty());
    EngineTest::destroy(grandchild, child, parent, root);
}

// More layers than a list keeps in place: the lists grow past their room and the counts still travel.
TEST_F(ComponentTree, ManyDrawLayersTravelWithAttachAndDetach) {
    auto* root = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    // Layer 1 is there from the start; with 10 to 21 added, the child draws on 13 layers.
    std::vector<int> expected{1};
    for (int layer = 10; layer < 22; ++layer) {
        child->setDrawLayer(layer, true);
        expected.push_back(layer);
    }
    root->attachChild(child);
    EXPECT_EQ(root->impl().subtreeLayers.size(), expected.size());
    // Root and child both use layer 1, yet it is listed once, and the layers come in rising order.
    EXPECT_EQ(root->getDrawLayers(), expected);
    EXPECT_EQ(child->getDrawLayers(), expected);
    // Changing a layer while attached has to reach the counts of the ancestors at once.
    child->setDrawLayer(15, false);
    expected.erase(std::find(expected.begin(), expected.end(), 15));
    EXPECT_EQ(root->getDrawLayers(), expected);
    root->detachChild(child);
    // Only the root's own layer is left once the child's counts have been taken away; the child
    // keeps its layers.
    EXPECT_EQ(root->getDrawLayers(), std::vector<int>{1});
    EXPECT_EQ(child->getDrawLayers(), expected);
    EngineTest::destroy(child, root);
}

TEST_F(ComponentTree, DebugPrintShowsTheTree) {
    auto* object = createComponent<GameObject>(false);
    auto* child = createComponent<ComponentBase>(false);
    child->setUserName("pivot");
    object->attachChild(child);
    // Capturing has to begin before the print; fetching the text below also ends the capture, so
    // the output of later checks appears as usual.
    testing::internal::CaptureStdout();
    object->debugPrint();
    const std::string out = testing::internal::GetCapturedStdout();
    // The whole text is compared, spaces included. The coordinator stands before the named child
    // because the object had it from its creation.
    EXPECT_EQ(out, "==DEBUG_PRINT_START===================================\n"
                   "[+]- class[GameObject]  user[]  unique[]  engine[] active[0] render[1]\n"
                   "   |-class[ResourceCoordinator]  user[]  unique[]  engine[] active[0] render[0]\n"
                   "   |-class[ComponentBase]  user[pivot]  unique[]  engine[] active[0] render[1]\n"
                   "==DEBUG_PRINT_END=====================================\n");
    delete object;
    delete child;
}

} // namespace

namespace {

// Adds 1400 bytes to the base, so the object is far larger than a plain component.
class Oversized : public ComponentBase {
public:
    unsigned char payload[1400] = {};
};

// Asks for a stricter alignment than the base does, so the memory it comes from has to honour the
// class and not just the size.
class alignas(128) WideAligned : public ComponentBase {};

// Components of every size and alignment, whatever memory they come from, are aligned for their class,
// usable to their last byte and go back whole through the deleting destructor (checked by the sanitizers).
TEST_F(ComponentTree, ComponentsOfAnySizeOrAlignmentLiveAndGoWhole) {
    auto* bare = createComponent<ComponentBase>(false);
    auto* object = createComponent<GameObject>(false);
    auto* collision = createComponent<XelEngine::Component::CollisionBase>(false);
    // These two are made with plain new and not through createComponent, so the class's own way of
    // getting memory has to serve both.
    auto* oversized = new Oversized;
    auto* wide = new WideAligned;
    // The casts give the list a single element type. The third entry is the coordinator that the
    // game object made for itself.
    for (ComponentBase* component :
         {bare, static_cast<ComponentBase*>(object), object->getChildren().front(),
          static_cast<ComponentBase*>(collision), static_cast<ComponentBase*>(oversized),
          static_cast<ComponentBase*>(wide)}) {
        // Names the class in a failure message, since the checks in the loop are the same for each
        // component.
        SCOPED_TRACE(component->getClassName());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(component) % alignof(ComponentBase), 0u);
        component->setUserName("named");
        EXPECT_STREQ(component->getUserName(), "named");
    }
    // The loop tests only the alignment of the base class, so the stricter one is checked here.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 128, 0u);
    // Writes to the payload up to its last byte, so a block that is too small is written past its
    // end and a sanitizer can report it.
    std::memset(oversized->payload, 1, sizeof oversized->payload);
    delete bare;
    delete object; // its coordinator with it
    delete collision;
    delete oversized;
    delete wide;
}

} // namespace
