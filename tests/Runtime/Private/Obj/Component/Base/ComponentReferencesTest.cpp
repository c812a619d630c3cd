/*
 * Checks what happens around a component when it is destroyed: who still points to it, who is
 * told, and what goes with it. Weak references must resolve to none, release callbacks must run
 * with the components they were registered with, flagged children must go with their parent, and
 * memory allocated through the component must return to the engine. Components end either at once
 * through delete or through the fixture's manager, which queues them first. Recorded callbacks
 * land in one static list that its test empties before use.
 */
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"

#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using XelEngine::ComponentManager;
using XelEngine::GameObject;
using XelEngine::WeakComponentRef;
using XelEngine::Component::ComponentBase;

using ComponentReferences = EngineTest::EngineFixture;

// Function-local static, so entries outlive a test; the test that reads the list clears it first.
std::vector<std::pair<ComponentBase*, ComponentBase*>>& calls() {
    static std::vector<std::pair<ComponentBase*, ComponentBase*>> list;
    return list;
}
void recordRelease(ComponentBase* destroyed, ComponentBase* registered) {
    calls().emplace_back(destroyed, registered);
}
void otherRelease(ComponentBase*, ComponentBase*) {}

TEST_F(ComponentReferences, AWeakReferenceResolvesToNoneOnceItsComponentIsGone) {
    auto* component = new ComponentBase();
    WeakComponentRef reference = XelEngine::makeWeakComponent(component);
    EXPECT_EQ(XelEngine::getWeakComponent(reference), component);
    EXPECT_EQ(XelEngine::getWeakComponent(XelEngine::makeWeakComponent(nullptr)), nullptr);
    WeakComponentRef copy = reference;
    WeakComponentRef moved;
    // Moving empties the source, so reading copy afterwards is deliberate: its raw pointer is null
    // and it resolves to none.
    moved = std::move(copy);
    EXPECT_EQ(copy.raw, nullptr);
    EXPECT_EQ(XelEngine::getWeakComponent(copy), nullptr);
    EXPECT_EQ(XelEngine::getWeakComponent(moved), component);

    // This call queues the component and deleteQueued destroys it, so the check needs both.
    manager->deleteComponent(component);
    manager->deleteQueued();
    EXPECT_EQ(XelEngine::getWeakComponent(reference), nullptr);
    // Also when a new component lives where the old one did.
    auto* next = new ComponentBase();
    // The address alone must not decide: if the allocator hands out the same block again, the old
    // reference still has to give none.
    EXPECT_EQ(XelEngine::getWeakComponent(reference), nullptr);
    delete next;
}

TEST_F(ComponentReferences, ReleaseCallbacksRunOncePerRegisteredPairInOrder) {
    calls().clear();
    auto* watched = new ComponentBase();
    auto* first = new ComponentBase();
    auto* second = new ComponentBase();
    watched->addReleaseCallback(&recordRelease, first);
    watched->addReleaseCallback(&recordRelease, first); // still one entry
    watched->addReleaseCallback(&recordRelease, second);
    watched->addReleaseCallback(&recordRelease, nullptr);
    watched->addReleaseCallback(&otherRelease, first);
    EXPECT_EQ(watched->impl().releaseCallbacks.size(), 4u);
    // Removal matches function and component together: otherRelease was registered with first, not
    // with second.
    EXPECT_FALSE(watched->removeReleaseCallback(&otherRelease, second));
    EXPECT_TRUE(watched->removeReleaseCallback(&otherRelease, first));
    EXPECT_EQ(watched->impl().releaseCallbacks.size(), 3u);

    delete second; // its entry resolves to none at the call
    delete watched;
    // watched is already destroyed here; its pointer serves only as a value to compare.
    EXPECT_EQ(calls(), (std::vector<std::pair<ComponentBase*, ComponentBase*>>{
                           {watched, first}, {watched, nullptr}, {watched, nullptr}}));
    delete first;
}

TEST_F(ComponentReferences, CreationHelpersSetTheirDeleteWithParentFlags) {
    ComponentBase* pivot = nullptr;
    ComponentBase* anchor = nullptr;
    GameObject* object = nullptr;
    XelEngine::createComponentBase(manager.get(), pivot, true);
    XelEngine::createComponentBase(manager.get(), anchor, false);
    XelEngine::createGameObject(manager.get(), object);
    EXPECT_EQ(pivot->impl().classNames, std::vector<std::string>{"ComponentBase"});
    EXPECT_EQ(pivot->impl().deleteWithParent, 1);
    EXPECT_EQ(anchor->impl().deleteWithParent, 0);
    EXPECT_EQ(object->impl().deleteWithParent, 0);
    EXPECT_TRUE(object->isStarted());
    EXPECT_TRUE(object->isActive());

    const WeakComponentRef pivotRef = XelEngine::makeWeakComponent(pivot);
    object->attachChild(pivot);
    object->attachChild(anchor);
    delete object;
    EXPECT_EQ(XelEngine::getWeakComponent(pivotRef), nullptr); // went with its parent
    EXPECT_EQ(anchor->getParent(), nullptr);                   // survived as a root
    EXPECT_EQ(anchor->getRoot(), anchor);

    // The owner-side deleter: nothing for an empty holder, deferred deletion otherwise.
    XelEngine::releaseOwnedComponent(nullptr);
    // Deletion is deferred, so anchor can still be queried below.
    XelEngine::releaseOwnedComponent(anchor);
    EXPECT_FALSE(anchor->isActive());
    EXPECT_TRUE(manager->isDeleted(anchor));
}

TEST_F(ComponentReferences, OwnedEngineMemoryGoesWithItsComponent) {
    XelEngine::EngineMemory memory;
    static unsigned char arena[4096];
    memory.setCpuArena(arena, sizeof(arena));
    // Must be set before the component allocates, and reset at the end because memory is a local
    // that dies with the test.
    XelEngine::setEngineMemory(&memory);
    auto* component = new ComponentBase();
    void* kept = component->allocOwned(64, 16);
    void* freed = component->allocOwned(32, 16);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(freed, nullptr);
    EXPECT_EQ(memory.cpuBlockCount(), 2u);
    component->freeOwned(freed);
    component->freeOwned(nullptr);
    EXPECT_EQ(memory.cpuBlockCount(), 1u);
    // kept was not freed by hand, so the count going from 1 to 0 shows that destruction returned
    // it.
    delete component;
    EXPECT_EQ(memory.cpuBlockCount(), 0u);
    XelEngine::setEngineMemory(nullptr);
}

} // namespace
