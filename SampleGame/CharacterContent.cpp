#include "SampleGame/CharacterContent.h"

#include "SampleGame/ModeContent.h"
#include "SampleGame/StageDataTree.h"

namespace TestSupport {

void AddCharacterUnlock(UnlockTableWriter& table) {
    AddMissionUnlock(table, kCharacterMission);
}

void AddCharacterMission(StageDataTree& tree) {
    AddPlainMission(tree, kCharacterMission, kCharacterStageFile);
}

} // namespace TestSupport
