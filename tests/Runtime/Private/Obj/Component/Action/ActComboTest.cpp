#include "Runtime/Private/Obj/Component/Action/ActCombo.h"

#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/support/DataPackWriter.h"
#include "tests/support/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using XelEngine::Component::Action::ActCombo;
using XelEngine::Component::Action::ActManager;

TEST(ActCombo, DataPacksCreateRegisterAndRetireTheirActionComponents) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    XelEngine::Component::Action::installDataPackHooks();

    TestSupport::DataPackWriter writer;
    TestSupport::ActBinaryRecord run;
    run.name = "run";
    writer.add(
        "eko_act", "qactpkg",
        TestSupport::PackageWriter("actmng_orig").add("t", TestSupport::buildActBinaryTable({run})).build());
    writer.add("eko_adj", "qadjpkg", TestSupport::PackageWriter("actadj_pkg").build());
    writer.add("eko_combo", "qcmbpkg", {'C', 'M', 'B'});
    const auto image = writer.build();
    ActManager* actions = nullptr;
    ActCombo* combo = nullptr;
    {
        DataPack::Head head;
        head.load(image.data(), static_cast<std::uint32_t>(image.size()));
        actions = head.GetActManager();
        combo = head.GetActCombo();
        ASSERT_NE(actions, nullptr);
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(manager.isRegistered(actions));
        EXPECT_EQ(actions->className(), "ActManager");
        EXPECT_TRUE(actions->impl().deleteWithParent);
        ASSERT_EQ(actions->actTables().size(), 1u);
        EXPECT_EQ(actions->actTables()[0].name, "run");
        ASSERT_EQ(combo->packages().size(), 1u);
        EXPECT_EQ(std::memcmp(combo->packages()[0], "CMB", 3), 0);
    }
    // Destroying the pack hands both to the end-of-frame deletion.
    EXPECT_TRUE(manager.isDeleted(actions));
    EXPECT_TRUE(manager.isDeleted(combo));
    EXPECT_FALSE(actions->isActive());
    manager.deleteQueued();
    DataPack::setEngineHooks({});
    XelEngine::setComponentManager(nullptr);
}
