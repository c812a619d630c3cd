/*
 * Puts a component wrapped in CComponentExtension through activation and render requests and reads
 * its stored flags back. A request is kept apart from the effective state, so withdrawing the
 * allowed flag suppresses it and granting it again brings it back.
 */
#include "Common/ComponentExtension.h"

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using Extended = CComponentExtension<XelEngine::Component::ComponentBase>;

class ComponentExtensionTest : public EngineTest::EngineFixture {};

TEST_F(ComponentExtensionTest, RequestsPassOnlyWhileAllowedWhenGated) {
    auto* component = XelEngine::createComponent<Extended>(false);
    for (bool flag : component->extensionFlags) {
        EXPECT_TRUE(flag);
    }
    component->SetActiveAllowed(false);
    EXPECT_FALSE(component->isActive());
    component->setActive(true);
    EXPECT_FALSE(component->isActive());
    // The request is kept although it has no effect yet, so no second setActive call is needed
    // below.
    EXPECT_TRUE(component->extensionFlags[Extended::kActiveSet + Extended::kRequested]);
    // The stored request takes effect once allowed again.
    component->SetActiveAllowed(true);
    EXPECT_TRUE(component->isActive());

    // With the gate off the request passes as it is.
    component->extensionFlags[Extended::kActiveSet + Extended::kGate] = false;
    // Without the gate, withdrawing permission no longer switches the component off.
    component->SetActiveAllowed(false);
    EXPECT_TRUE(component->isActive());

    component->extensionFlags[Extended::kRenderSet + Extended::kAllowed] = false;
    component->setRender(true, false);
    EXPECT_FALSE(component->extensionFlags[Extended::kRenderSet + Extended::kEffective]);
    delete component;
}

} // namespace
