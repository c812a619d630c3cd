#include "SampleGame/EnemyAIContent.h"

#include "SampleGame/ModeContent.h"
#include "SampleGame/StageDataTree.h"

namespace TestSupport {

void AddEnemyAIUnlock(UnlockTableWriter& table) {
    AddMissionUnlock(table, kEnemyAIMission);
}

void AddEnemyAIMission(StageDataTree& tree) {
    AddPlainMission(tree, kEnemyAIMission, kEnemyAIStageFile);
}

} // namespace TestSupport
