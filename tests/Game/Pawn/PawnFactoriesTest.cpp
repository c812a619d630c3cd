/*
 * Checks that a manager and then a pawn created on a stage each go behind the children already
 * there, with parent, priority and state set.
 */
#include "Common/StartSettingsReader.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"

#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

namespace {

TEST(PawnFactories, AppendNewTasksAfterTheLastChild) {
    TestSupport::RecordingTask stage;
    auto* existing = new TestSupport::RecordingTask;
    stage.appendChild(existing);

    CStartSettingsReader settings;
    for (const char* key : {"Easy", "Normal", "Hard", "Violent", "Berserk"}) {
        settings.ObtainGroup(CHashWrap("DropRate")).secondNumbers[CHashWrap(key)] = 0;
    }
    CStartSettingsReader::SetGlobal(&settings);
    CGameCom game;
    TPawnManager* manager = TPawnManager::Create(&stage, &game);
    TPawn* pawn = CreatePawnTask(&stage, nullptr);

    EXPECT_EQ(existing->nextSibling(), manager);
    EXPECT_EQ(manager->nextSibling(), pawn);
    EXPECT_EQ(manager->GetGameCom(), &game);
    for (Xellib::Task* t : {static_cast<Xellib::Task*>(manager), static_cast<Xellib::Task*>(pawn)}) {
        EXPECT_EQ(t->parent(), &stage);
        EXPECT_EQ(t->priority(), 16);
        EXPECT_EQ(t->state(), Xellib::Task::New);
    }
    // Destroys the manager while game is still alive: locals die in reverse order, so leaving this
    // to stage would let the manager outlive the game it was given.
    stage.destroyChildren();
    // settings is a local, so the global pointer must not outlive it.
    CStartSettingsReader::SetGlobal(nullptr);
}

} // namespace
