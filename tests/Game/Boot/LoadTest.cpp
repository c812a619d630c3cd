#include "Game/Boot/Load.h"

#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

struct ScriptedLoader : ILoader {
    ScriptedLoader(bool* ready, int* asked) : ready(ready), asked(asked) {}
    bool IsReady() override {
        ++*asked;
        return *ready;
    }
    bool* ready;
    int* asked;
};

TEST(TLoad, StopsAtTheFirstLoaderNotReadyAndPostsOnceWhenAllAre) {
    TestSupport::RecordingTask root;
    TLoad* load = CreateLoadTask(&root, 21);
    bool ready[3] = {true, false, true};
    int asked[3] = {};
    for (int i = 0; i < 3; ++i) {
        load->AddLoader(new ScriptedLoader(&ready[i], &asked[i]));
    }
    for (int frame = 0; frame < 3; ++frame) {
        root.updateTree();
    }
    EXPECT_EQ(asked[0], 3);
    EXPECT_EQ(asked[1], 3);
    EXPECT_EQ(asked[2], 0); // never asked while the one before waits
    EXPECT_EQ(load->GetReadyCount(), 1);
    EXPECT_TRUE(root.events.empty());
    ready[1] = true;
    root.updateTree();
    EXPECT_EQ(load->state(), Xellib::Task::Finished);
    root.reapTree();
    root.updateTree();
    EXPECT_EQ(root.events, std::vector<std::int32_t>{21});
    EXPECT_EQ(root.firstChild(), nullptr);

    CreateLoadTask(&root, 5); // nothing to wait for: posts at its first poll
    root.updateTree();
    root.reapTree();
    root.updateTree();
    EXPECT_EQ(root.events, (std::vector<std::int32_t>{21, 5}));
}

TEST(TLoad, WaitsForCatalogueAndEntryAndDoesNotWaitForAFailedFile) {
    TestSupport::TempDir dir{true};
    TestSupport::DataPackWriter pack;
    pack.add("thing", "bin", {1, 2, 3, 4});
    TestSupport::writeBytes("GameData/present.cat", pack.build());
    CFileCatalog catalog;
    catalog.Initialize(0x100000);
    catalog.Request("present", "cat", "present.cat", true);
    CFileCatalogEntry* missing = catalog.Request("missing", "cat", "missing.cat", true);

    TestSupport::RecordingTask root;
    TLoad* load = CreateLoadTask(&root, 7);
    load->AddCacheResource(&catalog);
    load->AddLoader(new CLoader<CFileResource>(missing));
    TestSupport::stepUntil([&] { return !root.events.empty(); },
                           [&] {
                               root.updateTree();
                               root.reapTree();
                           });
    EXPECT_EQ(root.events, std::vector<std::int32_t>{7});
    EXPECT_TRUE(missing->HasFailed());
    EXPECT_TRUE(catalog.Find(CHashWrap("present"))->dataPackHandle.isLoaded());
}

} // namespace
