#include "Runtime/Private/Obj/ActionGameObject.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/HashName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ActionGameObject, RegistersItsNameAfterTheGameObjectChain) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    auto* object = XelEngine::createComponent<XelEngine::ActionGameObject>(false);
    EXPECT_STREQ(object->getClassName(), "ActionGameObject");
    EXPECT_EQ(object->className(), "ActionGameObject");
    EXPECT_EQ(object->impl().classNames,
              (std::vector<std::string>{"ActionGameObject", "GameObject", "ComponentBase"}));
    EXPECT_EQ(object->impl().classHashes.front(), Xellib::hashName("ActionGameObject"));
    // Registering again starts the list over rather than growing it.
    object->registerClassNames();
    EXPECT_EQ(object->impl().classNames.size(), 3u);
    delete object;
    XelEngine::setComponentManager(nullptr);
}

} // namespace
