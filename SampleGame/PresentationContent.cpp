#include "SampleGame/PresentationContent.h"

#include "SampleGame/ModeContent.h"
#include "SampleGame/StageDataTree.h"

namespace TestSupport {

void AddPresentationUnlock(UnlockTableWriter& table) {
    AddMissionUnlock(table, kPresentationMission);
}

void AddPresentationMission(StageDataTree& tree) {
    AddPlainMission(tree, kPresentationMission, kPresentationStageFile);
}

} // namespace TestSupport
