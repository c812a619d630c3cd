/*
 * Steps the application task by hand through its start and update, using the store's test controls
 * to feed it notifications. The first step builds the child tasks and sizes the catalogue; each
 * update delivers what the store has queued, which changes the overlay state that NetworkSub
 * reports. The store is reset and initialised before the application exists, and is shut down only
 * after the application's children are gone.
 */
#include "Game/TGameApplication.h"

#include "Game/TGameFlow.h"
#include "Game/TMemory.h"
#include "Runtime/Private/TXelEngine.h"

#include <gtest/gtest.h>

#include "Platform/Store/SteamApi.h"
#include "Platform/Store/Testing.h"
#include "Xellib/Source/DevTool/DebugScreenLog.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "tests/support/TempDir.h"

namespace {

namespace Store = Platform::Store::Testing;

TEST(TGameApplication, FirstSetsUpTheCatalogueAndUpdatePumpsTheStore) {
    TestSupport::TempDir dir(true);
    Store::reset();
    ASSERT_TRUE(SteamAPI_Init());
    TGameApplication app;
    // Construction alone creates neither child; both appear in first().
    EXPECT_EQ(app.GetEngine(), nullptr);
    EXPECT_EQ(app.GetGameFlow(), nullptr);

    EXPECT_EQ(app.first(), Xellib::Task::Running);
    EXPECT_EQ(app.GetCatalog().GetSize(), 0x1800000u);
    // Memory task, engine root, game flow, in that order, each at priority 16.
    const Xellib::Task* memory = app.firstChild();
    ASSERT_NE(memory, nullptr);
    EXPECT_NE(dynamic_cast<const TMemory*>(memory), nullptr);
    EXPECT_EQ(TMemory::Current(), memory);
    ASSERT_EQ(memory->nextSibling(), app.GetEngine());
    EXPECT_EQ(app.GetEngine()->nextSibling(), app.GetGameFlow());
    EXPECT_EQ(app.GetGameFlow()->nextSibling(), nullptr);
    // Starts at the memory task, the first child, so the walk covers all three siblings.
    for (const Xellib::Task* child = memory; child != nullptr; child = child->nextSibling())
        EXPECT_EQ(child->priority(), 16);
    ASSERT_NE(Xellib::DebugScreenLog::getInstance(), nullptr);
    EXPECT_EQ(Xellib::DebugScreenLog::getInstance()->fontSetName(), "Dummy");

    // Any non-zero active byte means the overlay is open.
    const GameOverlayActivated_t open{5};
    Store::queueNotification(GameOverlayActivated_t::k_iCallback, &open, sizeof open);
    EXPECT_EQ(app.update(), Xellib::Task::Running);
    EXPECT_TRUE(NetworkSub::IsOverlayActive());
    Store::setOverlay(false);
    // The closing is checked after another update, since that is what pumps the store.
    EXPECT_EQ(app.update(), Xellib::Task::Running);
    EXPECT_FALSE(NetworkSub::IsOverlayActive());

    EXPECT_EQ(app.event(0), Xellib::Task::Running);
    app.destroyChildren();
    SteamAPI_Shutdown();
    Store::reset();
}

} // namespace
