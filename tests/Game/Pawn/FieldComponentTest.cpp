#include "Game/Pawn/FieldComponent.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

#include <gtest/gtest.h>

namespace {

// Least form: the field object only registers itself when it starts.
TEST(CFieldComponent, BecomesTheFieldObjectWhenItStarts) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    auto* field = XelEngine::createComponent<CFieldComponent>(false);
    EXPECT_EQ(manager.getFieldObject(), nullptr);
    EXPECT_EQ(field->firstCollisionBlock(), nullptr);
    field->requestStart(true);
    EXPECT_EQ(manager.getFieldObject(), field);
    EXPECT_TRUE(field->isActive());
    delete field;
    manager.flushRequests(false);
    EXPECT_EQ(manager.getFieldObject(), nullptr);
    XelEngine::setComponentManager(nullptr);
}

} // namespace
