/*
 * Checks the class chain, lookup and starting state of a resource coordinator next to a plain
 * resource component. Both hang below one holder, so a search by class name can be compared for
 * the base and the derived name. The default state is then read from each, and changed on the
 * coordinator alone.
 */
#include "Runtime/Private/Obj/Component/Resource/ResourceCoordinator.h"

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;
using XelEngine::Component::ResourceBase;
using XelEngine::Component::ResourceCoordinator;

class ResourceCoordinatorTest : public EngineTest::EngineFixture {};

TEST_F(ResourceCoordinatorTest, IsAResourceBaseThatIsNeitherDrawnNorCopied) {
    auto* holder = XelEngine::createComponent<ComponentBase>(false);
    auto* coordinator = XelEngine::createComponent<ResourceCoordinator>(false);
    auto* plain = XelEngine::createComponent<ResourceBase>(false);
    holder->attachChild(coordinator);
    holder->attachChild(plain);

    EXPECT_STREQ(coordinator->getClassName(), "ResourceCoordinator");
    EXPECT_EQ(coordinator->impl().classNames,
              (std::vector<std::string>{"ResourceCoordinator", "ResourceBase", "ComponentBase"}));
    EXPECT_STREQ(plain->getClassName(), "ResourceBase");
    EXPECT_EQ(plain->impl().classNames, (std::vector<std::string>{"ResourceBase", "ComponentBase"}));
    // Found by its base's name, derived classes included.
    EXPECT_EQ(holder->getComponentsByClass("ResourceBase"),
              (std::vector<ComponentBase*>{coordinator, plain}));
    EXPECT_EQ(holder->getComponentsByClass("ResourceCoordinator"), std::vector<ComponentBase*>{coordinator});

    // The cast gives both list elements one pointer type, without which the braced list would not
    // compile.
    for (ResourceBase* resource : {static_cast<ResourceBase*>(coordinator), plain}) {
        SCOPED_TRACE(resource->getClassName());
        EXPECT_FALSE(resource->isRendered());
        EXPECT_FALSE(resource->impl().syncVariable.isSyncOn());
        EXPECT_EQ(resource->getState(), ResourceCoordinator::kClosed);
    }
    coordinator->setState(ResourceCoordinator::kOpen);
    EXPECT_EQ(coordinator->getState(), 1);
    // Both children are named before the holder they are attached to.
    EngineTest::destroy(plain, coordinator, holder);
}

} // namespace
