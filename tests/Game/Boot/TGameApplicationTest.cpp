/*
 * Drives the game application by hand through first(), update() and event(), and checks what each
 * call leaves behind: child tasks, font sets, effect values, the overlay flag and the boot loader.
 * first() has to run before the other two, because it builds the children that the later checks
 * walk. Much of the state lies outside the application object, in the store test layer, the font
 * registry and static engine values. Each test therefore ends by destroying the children and
 * shutting the Steam API down.
 */
#include "Game/Boot/TGameApplication.h"

#include "Common/TMemory.h"
#include "Game/Boot/TFirstLoad.h"
#include "Game/Boot/TGameFlow.h"
#include "PostEffect/ScreenMesh.h"
#include "Runtime/Private/TXelEngine.h"

#include <gtest/gtest.h>

#include "Platform/Store/SteamApi.h"
#include "Platform/Store/Testing.h"
#include "Runtime/Private/Effect/EffectDrawSettings.h"
#include "SampleGame/BootDataTree.h"
#include "Xellib/Source/DevTool/DebugScreenLog.h"
#include "Xellib/Source/Font/DrawParam.h"
#include "Xellib/Source/Font/FontResource.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace Store = Platform::Store::Testing;

TEST(TGameApplication, FirstSetsUpTheCatalogueAndUpdatePumpsTheStore) {
    TestSupport::TempDir dir(true);
    Store::reset();
    ASSERT_TRUE(SteamAPI_Init());
    TGameApplication app;
    // Both getters give null until first() has run, so a caller that asks earlier has to expect
    // it.
    EXPECT_EQ(app.GetEngine(), nullptr);
    EXPECT_EQ(app.GetGameFlow(), nullptr);

    EXPECT_EQ(app.first(), Xellib::Task::Running);
    EXPECT_EQ(app.GetCatalog().GetSize(), 0x1800000u);
    // Memory task, engine root, game flow, in that order, each at priority 16.
    const Xellib::Task* memory = app.firstChild();
    ASSERT_NE(memory, nullptr);
    EXPECT_NE(dynamic_cast<const TMemory*>(memory), nullptr);
    EXPECT_EQ(TMemory::Current(), memory);
    // Following the sibling links from the memory task to the final null proves both the order and
    // that there are exactly three children.
    ASSERT_EQ(memory->nextSibling(), app.GetEngine());
    EXPECT_EQ(app.GetEngine()->nextSibling(), app.GetGameFlow());
    EXPECT_EQ(app.GetGameFlow()->nextSibling(), nullptr);
    for (const Xellib::Task* child = memory; child != nullptr; child = child->nextSibling())
        EXPECT_EQ(child->priority(), 16);
    ASSERT_NE(Xellib::DebugScreenLog::getInstance(), nullptr);
    EXPECT_EQ(Xellib::DebugScreenLog::getInstance()->fontSetName(), "Dummy");

    // Any non-zero active byte means the overlay is open.
    const GameOverlayActivated_t open{5};
    // The notification only waits in the queue here. It is app.update() that delivers it, so the
    // flag is read after that call.
    Store::queueNotification(GameOverlayActivated_t::k_iCallback, &open, sizeof open);
    EXPECT_EQ(app.update(), Xellib::Task::Running);
    EXPECT_TRUE(NetworkSub::IsOverlayActive());
    // Closing the overlay also needs another update() before the flag drops.
    Store::setOverlay(false);
    EXPECT_EQ(app.update(), Xellib::Task::Running);
    EXPECT_FALSE(NetworkSub::IsOverlayActive());

    // The children are destroyed while the Steam API is still up, and the store is reset last so
    // that nothing queued here reaches another test.
    app.destroyChildren();
    SteamAPI_Shutdown();
    Store::reset();
}

TEST(TGameApplication, FirstRunsItsStepsInOrderAndRegistersTheFifteenFontSets) {
    TestSupport::TempDir dir(true);
    // The application is never handed this path, so the font files must be in place before first()
    // runs.
    TestSupport::BootDataTree().writeFonts(dir.path());
    Store::reset();
    // These static values are read before first() to show that the 0.1 and 30 found later come
    // from start-up. The test needs them untouched when it begins.
    EXPECT_EQ(XelEngine::getEffectNearValue(), 0.001f);
    EXPECT_EQ(XelEngine::getEffectSoftDepthScale(), 1.0f);
    TGameApplication app;
    ASSERT_EQ(app.first(), Xellib::Task::Running);
    const std::vector<std::string> order = {"catalogue",
                                            "shaders",
                                            "fonts",
                                            "screen blood pool",
                                            "effect draw values",
                                            "achievements",
                                            "statistics request",
                                            "memory task",
                                            "engine root",
                                            "game flow"};
    // Comparing whole vectors catches a missing, extra or swapped step. The last three entries
    // match the order of the child tasks.
    EXPECT_EQ(app.GetStartupSteps(), order);
    EXPECT_TRUE(ScreenMeshArenaExists());
    EXPECT_EQ(XelEngine::getEffectNearValue(), 0.1f);
    EXPECT_EQ(XelEngine::getEffectSoftDepthScale(), 30.0f);

    EXPECT_EQ(Xellib::Font::Resource::getNumOfTypes(), 15u);
    EXPECT_NE(Xellib::Font::Resource::find(Xellib::hashName("PopFury36_10")), nullptr);
    EXPECT_EQ(std::string(TGameApplication::kFontSets[7].image), "Font_localize/fontImage_01_zh.lds");
    // Every language's basic font can be found by the text renderer.
    for (const char* name : {"BasicFont", "BasicFont_1", "BasicFont_9", "BasicFont_10", "BasicFont_11"}) {
        // A new DrawParam for each name keeps a font set found for one name from hiding a failed
        // lookup of the next.
        Xellib::Font::DrawParam param;
        Xellib::Font::findFontSet(param, name);
        EXPECT_NE(param.fontSet, nullptr) << name;
    }

    // A second registry set-up only says so.
    testing::internal::CaptureStdout();
    Xellib::Font::Resource::setNumOfAssumedType(15);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Xellib::Font::Resource::setNumOfAssumedType() already called.\n");
    EXPECT_EQ(Xellib::Font::Resource::getNumOfTypes(), 15u);
    app.destroyChildren();
    SteamAPI_Shutdown();
    Store::reset();
}

TEST(TGameApplication, AFontFileThatFailsIsReportedAndStartUpGoesOn) {
    TestSupport::TempDir dir(true);
    TestSupport::BootDataTree tree;
    tree.missingFontTables = {"Chiaro64_9", "BasicFont_1"};
    tree.writeFonts(dir.path());
    TGameApplication app;
    ASSERT_EQ(app.first(), Xellib::Task::Running);
    // Two of the fifteen font sets have no table file, so 15 - 2 = 13 are registered, and first()
    // still returns Running.
    EXPECT_EQ(Xellib::Font::Resource::getNumOfTypes(), 13u);
    EXPECT_EQ(Xellib::Font::Resource::find(Xellib::hashName("BasicFont_1")), nullptr);
    EXPECT_NE(Xellib::Font::Resource::find(Xellib::hashName("PopFury36_1")), nullptr);
    app.destroyChildren();
    SteamAPI_Shutdown();
}

TEST(TGameApplication, TheEngineReadyEventCreatesTheBootLoaderUnderTheGameFlowForTheNextFrame) {
    TestSupport::TempDir dir(true);
    TGameApplication app;
    ASSERT_EQ(app.first(), Xellib::Task::Running);
    // The other event numbers go first, while the game flow has no child, so the loader found
    // afterwards can only come from event 0.
    for (std::int32_t other : {1, 2, 13, -1}) {
        EXPECT_EQ(app.event(other), Xellib::Task::Running);
        EXPECT_EQ(app.GetGameFlow()->firstChild(), nullptr) << other;
    }
    EXPECT_EQ(app.event(0), Xellib::Task::Running);
    const Xellib::Task* boot = app.GetGameFlow()->firstChild();
    // dynamic_cast of a null pointer gives null, so this one check covers both a missing child and
    // a child of the wrong type.
    ASSERT_NE(dynamic_cast<const TFirstLoad*>(boot), nullptr);
    EXPECT_EQ(boot->priority(), 16);
    EXPECT_EQ(boot->state(), 0); // not started: its first runs in the next walk
    app.destroyChildren();
    SteamAPI_Shutdown();
}

} // namespace
