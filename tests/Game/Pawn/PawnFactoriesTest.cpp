#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"

#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

namespace {

TEST(PawnFactories, AppendNewTasksAfterTheLastChild) {
    TestSupport::RecordingTask stage;
    auto* existing = new TestSupport::RecordingTask;
    stage.appendChild(existing);

    const struct {
        std::uintptr_t first;
        std::uintptr_t second;
    } record = {0xBEEF, 7};
    TPawnManager* manager = TPawnManager::Create(&stage, &record);
    TPawn* pawn = CreatePawnTask(&stage, nullptr);

    EXPECT_EQ(existing->nextSibling(), manager);
    EXPECT_EQ(manager->nextSibling(), pawn);
    EXPECT_EQ(manager->setting(), 0xBEEFu);
    for (Xellib::Task* t : {static_cast<Xellib::Task*>(manager), static_cast<Xellib::Task*>(pawn)}) {
        EXPECT_EQ(t->parent(), &stage);
        EXPECT_EQ(t->priority(), 16);
        EXPECT_EQ(t->state(), Xellib::Task::New);
    }
    stage.destroyChildren();
}

} // namespace
