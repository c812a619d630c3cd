/*
 * Follows a colour grading request from an event to the post-effect kit's lookup table and back.
 * The boot loader answers "UpdateColorGrading" by appending a child task that holds the named
 * texture, or null when the catalogue lacks it. The table changes in the tree's sync phase, and
 * the reap then removes the finished child, so every request here is followed by a sync and a
 * reap. The kit is shared state, initialised before the tree is built and finalised last.
 */
#include "Game/TFirstLoad.h"

#include <gtest/gtest.h>

#include "Game/TUpdateColorGrading.h"
#include "PostEffect/Yebis.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "tests/support/DataPackWriter.h"
#include "tests/support/FilesAdfWriter.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextureImageWriter.h"

#include <array>
#include <string>

namespace {

using TestSupport::pollUntilLoaded;

// Walks the whole call record without clearing it, so the result is a running total.
std::size_t unregistered() {
    std::size_t count = 0;
    for (const PPFX::PfxCall& call : Yebis::context()->calls) {
        count += call.name == "UnregisterDeviceTexture" ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(TFirstLoad, UpdateColorGradingSetsAndClearsTheKitTableInTheSyncPhase) {
    TestSupport::TempDir dir{true};
    TestSupport::GraphicsDevice gpu;
    TestSupport::DataPackWriter pack;
    pack.add("warm", "qmt2", TestSupport::dataTextureImage(1));
    TestSupport::writeBytes("GameData/Grading/color_grading.cat", pack.build());

    // The kit gets both heaps as bare pointers and sizes, so the arrays must stay alive until
    // finalize.
    alignas(16) std::array<std::uint8_t, 4096> cpu{};
    std::array<std::uint8_t, 64> gpuHeap{};
    Yebis::InitializeDesc desc;
    desc.cpuHeap = cpu.data();
    desc.cpuHeapSize = cpu.size();
    desc.gpuHeap = gpuHeap.data();
    desc.gpuHeapSize = gpuHeap.size();
    Yebis::initialize(&desc);
    Yebis::kitReady() = true;

    // Declared before the tree, so it is destroyed after it; the loader is given its address.
    CEvent hub;
    TestSupport::RecordingTask root;
    auto* boot = new TFirstLoad(&hub);
    root.appendChild(boot);
    root.updateTree();
    boot->GetCatalog().Initialize(0x200000);
    boot->GetCatalog().Request("color_grading", "cat", "Grading/color_grading.cat", true);
    ASSERT_TRUE(pollUntilLoaded(boot->GetCatalog()));

    const auto grade = [&](const char* name) {
        std::string text = name;
        hub.Send(CHashWrap("UpdateColorGrading"), &text);
        Xellib::Task* last = boot->firstChild();
        // The request's task is appended last, so the walk ends on the newest child; the cast
        // gives null if there is no child or it has another type.
        while (last != nullptr && last->nextSibling() != nullptr) {
            last = last->nextSibling();
        }
        return dynamic_cast<TUpdateColorGrading*>(last);
    };

    TUpdateColorGrading* task = grade("warm");
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->texture(), nullptr);
    EXPECT_EQ(Yebis::colorGradingLut(), nullptr); // not before the sync phase
    root.updateTree();
    // The update phase leaves the task waiting; the sync below both applies the texture and
    // finishes it.
    EXPECT_EQ(task->state(), Xellib::Task::Idle);
    root.syncTree();
    EXPECT_EQ(Yebis::colorGradingLut(), task->texture()->getRecord(0));
    EXPECT_EQ(task->state(), Xellib::Task::Finished);
    root.reapTree();
    EXPECT_EQ(boot->firstChild(), nullptr);

    // A name the pack does not hold, as "None", clears the table.
    task = grade("None");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->texture(), nullptr);
    root.syncTree();
    EXPECT_EQ(Yebis::colorGradingLut(), nullptr);
    // Exactly one: the "warm" table that "None" replaced.
    EXPECT_EQ(unregistered(), 1u);
    root.reapTree();

    // Sets the table once more so that the teardown below has something to clear.
    grade("warm");
    root.syncTree();
    root.reapTree();
    ASSERT_NE(Yebis::colorGradingLut(), nullptr);
    root.destroyChildren(); // the boot loader clears the table when it goes
    EXPECT_EQ(Yebis::colorGradingLut(), nullptr);
    std::string text = "warm";
    hub.Send(CHashWrap("UpdateColorGrading"), &text); // its handler went with it
    Yebis::finalize();
}
